// The programs' own entry, in a program started as they are: the stack
// guard is seeded anew in each run, before the other static constructors,
// and a smashed stack ends the program at once with the status Windows
// gives it; the exit calls run in reverse order, and one more than the
// entry holds ends the program at once rather than being dropped.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Runs entry_probe beside this test with `arguments`; its exit code, or
// STILL_ACTIVE when it could not be run or did not end within 30 s.
DWORD RunProbe(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return STILL_ACTIVE;
  std::wstring exe(self, length);
  exe.erase(exe.find_last_of(L'\\') + 1).append(L"entry_probe.exe");
  std::wstring cmdline = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &cmdline[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

TEST(StackGuard, IsSeededAnewInEachRun) {
  const DWORD unseeded = 0xBB40E64Eu;  // the guard's value before seeding
  DWORD first = RunProbe(L"guard"), second = RunProbe(L"guard");
  ASSERT_NE(DWORD(STILL_ACTIVE), first);
  ASSERT_NE(DWORD(STILL_ACTIVE), second);
  EXPECT_NE(unseeded, first);
  EXPECT_NE(0u, first);
  EXPECT_NE(first, second);
}

TEST(StackGuard, SmashedStackEndsTheProgram) {
  EXPECT_EQ(0u, RunProbe(L"smash x"));  // fits: no overrun
  EXPECT_EQ(DWORD(STATUS_STACK_BUFFER_OVERRUN), RunProbe(L"smash " + std::wstring(64, L'A')));
}

TEST(StackGuard, IsSeededBeforeTheOtherStaticConstructors) {
  EXPECT_EQ(0u, RunProbe(L"seeded-first"));
}

// The entry holds 16 exit calls (static destructors): all of them run, the
// last registered first; a 17th ends the program as it registers.
TEST(ProgramEntry, RunsEveryExitCallOrFailsLoudly) {
  EXPECT_EQ(100u + 1, RunProbe(L"atexit 1"));
  EXPECT_EQ(100u + 16, RunProbe(L"atexit 16"));
  EXPECT_EQ(DWORD(STATUS_FATAL_APP_EXIT), RunProbe(L"atexit 17"));
}

}  // namespace
