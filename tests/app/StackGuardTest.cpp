// The programs' stack protector: a guard of its own in each run, and a
// smashed stack ends the program at once with the status Windows gives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// Runs the smasher beside this test with `arguments`; its exit code, or
// STILL_ACTIVE when it could not be run or did not end within 30 s.
DWORD RunSmasher(const std::wstring& arguments) {
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return STILL_ACTIVE;
  std::wstring exe(self, length);
  exe.erase(exe.find_last_of(L'\\') + 1).append(L"smasher.exe");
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
  DWORD first = RunSmasher(L"guard"), second = RunSmasher(L"guard");
  ASSERT_NE(DWORD(STILL_ACTIVE), first);
  ASSERT_NE(DWORD(STILL_ACTIVE), second);
  EXPECT_NE(unseeded, first);
  EXPECT_NE(0u, first);
  EXPECT_NE(first, second);
}

TEST(StackGuard, SmashedStackEndsTheProgram) {
  EXPECT_EQ(0u, RunSmasher(L"smash x"));  // fits: no overrun
  EXPECT_EQ(DWORD(STATUS_STACK_BUFFER_OVERRUN), RunSmasher(L"smash " + std::wstring(64, L'A')));
}

}  // namespace
