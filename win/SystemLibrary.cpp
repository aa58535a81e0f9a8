#include "SystemLibrary.h"

#include "Format.h"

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

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE h = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (h || GetLastError() != ERROR_INVALID_PARAMETER) return h;
  // The flag is unknown to this system: name the file by its full path.
  wchar_t folder[MAX_PATH];
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  wchar_t full[MAX_PATH];
  if (!FormatW(full, L"%s\\%s", folder, name)) return nullptr;
  return LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace tov
