// The programs' stack protector: the guard value that every function with an
// array or a taken address saves on entry and checks on return, and what
// happens when the check fails. The compiler's own support seeds the guard
// through the CryptoAPI, which loads a cryptographic provider and two more
// DLLs into every start; this one seeds it as Windows' own compilers seed
// their cookies, from values that differ per process and per start: the
// time, the process and thread ids, the tick and performance counters, and
// where the stack lies (randomised with the address space).
//
// What it relies on, and where that is checked:
// - It is linked only into programs that start at ProgramEntry.cpp, whose
//   constructor loop runs the seeding below (tov_program in
//   win/CMakeLists.txt links both).
// - The seeding runs before any other constructor, as a checked function
//   that is running while the guard changes fails its check on return. Its
//   priority puts it at the end of the constructor list, which the entry
//   runs first; win/check-program.sh reads each program's link map and
//   fails the build unless it is the list's last entry, alone at its
//   priority. tests/app/ProgramEntryTest.cpp sees a static object built
//   after the seeding.
// - Compiled to plain code, not link-time objects (win/CMakeLists.txt says
//   why); the same check finds the seeding in the map only so.
#include <windows.h>

#include <cstdint>

extern "C" {

// Used until the seeding below; never zero.
uintptr_t __stack_chk_guard = 0xBB40E64Eu;

// A smashed stack: nothing in the process can be trusted any longer, so no
// handler runs and nothing is shown; the process ends at once with the
// status Windows gives a failed stack check.
[[noreturn]] void __stack_chk_fail(void) {
  if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
    asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  for (;;) {
  }
}

}  // extern "C"

namespace {

// Runs first of the static constructors (101: the first priority not
// reserved to the compiler's runtime), before main, while no checked
// function is between its entry and its return; unchecked itself, as it
// changes the guard it would be checked against.
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  uintptr_t seed = time.dwLowDateTime ^ time.dwHighDateTime;
  seed ^= GetCurrentProcessId() ^ (static_cast<uintptr_t>(GetCurrentThreadId()) << 16);
  seed ^= GetTickCount() ^ counter.LowPart ^ (static_cast<uintptr_t>(counter.HighPart) << 8);
  seed ^= reinterpret_cast<uintptr_t>(&counter);
  if (seed != 0) __stack_chk_guard = seed;
}

}  // namespace
