// A program started as the programs are (their own entry, operator new and
// stack guard), for tests/app/ProgramEntryTest.cpp. Its exit code answers:
//   guard          the stack guard
//   smash TEXT     0, after copying TEXT into an 8-byte buffer on its stack
//                  (a text longer than that overruns it)
//   seeded-first   0 if a static object's constructor saw the guard as it
//                  is now (seeded before that constructor ran), else 1
//   atexit N       registers N exit calls (N at most 32); the last of them
//                  to run ends the process with 100 + the number that ran
//                  in the reverse order of their registration
#include <windows.h>
#include <shellapi.h>

#include <stdlib.h>

#include <cstdint>
#include <utility>

#include "Handles.h"

extern "C" uintptr_t __stack_chk_guard;

namespace {

// Built by a static constructor of the default priority.
struct CGuardAtConstruction {
  uintptr_t seen = __stack_chk_guard;
} g_atConstruction;

__attribute__((noinline)) int CopyToStack(const wchar_t* text) {
  volatile char buffer[8];
  int length = lstrlenW(text);
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(text[i]);
  return buffer[0];
}

int g_registered = 0;
int g_ranInOrder = 0;

// The exit call registered `I`th, from 0: it should run when all those
// registered after it have.
template <int I>
void ExitCall() {
  if (I == g_registered - 1 - g_ranInOrder) ++g_ranInOrder;
  if (I == 0) ExitProcess(static_cast<UINT>(100 + g_ranInOrder));
}

template <int... I>
void RegisterExitCalls(int count, std::integer_sequence<int, I...>) {
  void (*const calls[])() = {ExitCall<I>...};
  for (; g_registered < count && g_registered < static_cast<int>(sizeof calls / sizeof *calls);
       ++g_registered)
    atexit(calls[g_registered]);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  tov::CLocalMemory argvBlock(argv);
  if (argc == 2 && lstrcmpW(argv[1], L"guard") == 0) return static_cast<int>(__stack_chk_guard);
  if (argc == 3 && lstrcmpW(argv[1], L"smash") == 0) return CopyToStack(argv[2]) == 'x' ? 0 : 1;
  if (argc == 2 && lstrcmpW(argv[1], L"seeded-first") == 0)
    return g_atConstruction.seen == __stack_chk_guard ? 0 : 1;
  if (argc == 3 && lstrcmpW(argv[1], L"atexit") == 0) {
    RegisterExitCalls(_wtoi(argv[2]), std::make_integer_sequence<int, 32>());
    return 3;  // none registered
  }
  return 2;
}
