// A program with the programs' stack protector, started as they are (their
// own entry point, which seeds the guard with the static constructors).
// "smasher guard" ends with its stack guard as exit code; "smasher smash
// TEXT" copies TEXT into an 8-byte buffer on its stack, which a text longer
// than that overruns.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "Handles.h"

extern "C" uintptr_t __stack_chk_guard;

namespace {

__attribute__((noinline)) int CopyToStack(const wchar_t* text) {
  volatile char buffer[8];
  int length = lstrlenW(text);
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(text[i]);
  return buffer[0];
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  tov::CLocalMemory argvBlock(argv);
  if (argc == 2 && lstrcmpW(argv[1], L"guard") == 0) return static_cast<int>(__stack_chk_guard);
  if (argc == 3 && lstrcmpW(argv[1], L"smash") == 0) return CopyToStack(argv[2]) == 'x' ? 0 : 1;
  return 2;
}
