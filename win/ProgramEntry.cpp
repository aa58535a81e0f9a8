// The programs' process entry, in place of the C runtime's start-up code,
// which prepares what these programs never use: argv and the environment
// for main, stdio modes, TLS callbacks, pseudo-relocations of data imported
// from DLLs, a signal-based exception filter. What they use, it did in this
// order, and so does this entry: the x87 unit reset, the static constructors
// (the stack guard's seeding first), wWinMain with the module and the show
// command, the static destructors, and the process ended with wWinMain's
// result.
//
// What it relies on, and where that is checked:
// - The link makes this function the entry, with no start files, and
//   refuses data imported from a DLL without its __imp_ pointer, which
//   would need the pseudo-relocations nothing applies here (tovstart's link
//   options in win/CMakeLists.txt; the link fails otherwise).
// - The stack guard's seeding (StackGuard.cpp) is the last entry of the
//   constructor list, alone at its priority, so it runs before any other
//   constructor: win/check-program.sh reads each program's link map.
// - Static destructors register through atexit below, as GCC for this
//   target compiles them by default (not through __cxa_atexit, and not as
//   destructor functions, which -fno-use-cxa-atexit would make of them),
//   and nothing calls exit() or registers with msvcrt's own exit list,
//   which would skip them or be skipped: the same script reads the map and
//   the import table. More registrations than the table holds end the
//   process at once (tests/app/ProgramEntryTest.cpp).
// - No destructor functions (__attribute__((destructor))) and no
//   thread_local variables (their emulation needs the runtime's TLS
//   callbacks; win/Window.cpp keeps its own TLS slot): the same script.
// - Windows enters it on a stack aligned to 4 bytes, which is all the
//   programs' code assumes (-mpreferred-stack-boundary=2, tov_lean): code
//   that needs more, SSE code, must not be linked; the same script scans
//   each program's code for SSE registers.
// msvcrt.dll, whose string and memory functions the programs call, sets
// itself up when it is loaded and needs no start-up code in the program.
#include <windows.h>

#include <stdlib.h>

extern "C" {
// Written by the linker: the image's own header, whose address is the module.
extern IMAGE_DOS_HEADER __ImageBase;
// Written by the linker's script: -1, the constructors of every object
// (static objects, constructor functions), then 0.
extern void (*__CTOR_LIST__[])();
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCmd);

namespace {

// The static destructors the compiler registers, in the order registered.
// The table holds more than any program here needs.
constexpr int kMaxExitCalls = 16;
void (*g_exitCalls[kMaxExitCalls])();
int g_exitCount = 0;

}  // namespace

// Registered by static objects with a destructor, on the main thread (the
// programs build their statics before they start a second thread). A
// registration beyond the table would be a destructor silently never run
// (the compiled code ignores atexit's result): the process ends at once
// instead, with STATUS_FATAL_APP_EXIT, saying why to a debugger.
extern "C" int atexit(void (*call)()) {
  if (g_exitCount == kMaxExitCalls) {
    OutputDebugStringW(L"atexit: more static destructors than the programs' entry holds "
                       L"(kMaxExitCalls, win/ProgramEntry.cpp)\n");
    TerminateProcess(GetCurrentProcess(), STATUS_FATAL_APP_EXIT);
  }
  g_exitCalls[g_exitCount++] = call;
  return 0;
}

// Windows calls it as a thread's start routine, with the process environment
// block, on a stack aligned to 4 bytes. Unchecked by the stack protector: it
// calls the guard's seeding, and it never returns.
extern "C" __attribute__((no_stack_protector, noreturn)) void WINAPI
ProgramEntry(void* /*process environment block: unused*/) {
  // Extended precision, as the runtime's start set it: the skin's scaled art
  // is computed in x87 floats, and its pixels stay what they were.
  asm volatile("fninit");

  // In the list's reverse order, as the compiler's own runtime runs them:
  // the constructors of the highest priority, at the list's end, first.
  int count = 0;
  while (__CTOR_LIST__[count + 1]) ++count;
  for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();

  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  int showCmd = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
  // The programs read their arguments, if any, with GetCommandLineW.
  static wchar_t noArguments[] = L"";
  int result = wWinMain(reinterpret_cast<HINSTANCE>(&__ImageBase), nullptr, noArguments, showCmd);

  while (g_exitCount > 0) g_exitCalls[--g_exitCount]();
  ExitProcess(static_cast<UINT>(result));
}
