#include "SystemLibrary.h"

namespace tov {

namespace {
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
#endif
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
}  // namespace

bool RestrictDllSearchToSystem() {
  // Present from Windows 8, and on Windows 7 with the update that brought
  // LoadLibraryEx's search flags; looked up so that the program still
  // starts without it.
  auto setDefault =
      BindSystemFunction<SetDefaultDllDirectoriesFn>(L"kernel32.dll", "SetDefaultDllDirectories");
  bool restricted = setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Without it, at least the current folder leaves the search.
  bool noCurrent = SetDllDirectoryW(L"") != FALSE;
  return restricted || noCurrent;
}

}  // namespace tov
