// Starting the installed product through the desktop shell, and the fallback
// when the shell cannot do it: real processes under Wine, whose parent is
// read from a process snapshot.
#include "ShellStart.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include "EngineCheck.h"
#include "FileUtils.h"
#include "TestUtil.h"

using namespace tovtest;

namespace {

// The one process of `exe` once it has started (the probe marks its start
// with "<exe>.ran"); 0 if none or more.
DWORD StartedProcess(const std::wstring& exe) {
  if (!WaitForFile(exe + L".ran", 10000)) return 0;
  std::vector<DWORD> found = ProcessesOf(exe);
  return found.size() == 1 ? found[0] : 0;
}

class ShellStart : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  void TearDown() override { CoUninitialize(); }
};

// Through the shell: the program runs in the shell's process tree.
TEST_F(ShellStart, StartsTheProgramThroughTheShell) {
  ScratchDir dir;
  const std::wstring exe = dir / L"a b\\tovelin.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  ASSERT_TRUE(tov::StartThroughShell(exe.c_str(), SW_SHOW));
  DWORD pid = StartedProcess(exe);
  ASSERT_TRUE(pid) << "the program did not start";
  EXPECT_NE(ParentOf(pid), GetCurrentProcessId()) << "started as the caller's child";
  EXPECT_NE(ParentOf(pid), 0u);
  KillProcessesOf(exe);
}

// When the shell's way fails at any step, the product is started all the
// same, as the caller's child; the shell's way is tried first.
TEST_F(ShellStart, FallsBackWhenTheShellCannotStartIt) {
  ScratchDir dir;
  const std::wstring exe = dir / L"tovelin.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  static int triedWith = -1;
  ASSERT_TRUE(tov::StartProduct(exe.c_str(), [](const wchar_t*, int show) {
    triedWith = show;
    return false;
  }));
  EXPECT_EQ(triedWith, SW_SHOW);
  DWORD pid = StartedProcess(exe);
  ASSERT_TRUE(pid) << "the program did not start";
  EXPECT_EQ(ParentOf(pid), GetCurrentProcessId());
  KillProcessesOf(exe);

  // A path that names no program: neither way starts anything.
  EXPECT_FALSE(tov::StartProduct((dir / L"missing.exe").c_str(),
                                 [](const wchar_t*, int) { return false; }));
}

TEST_F(ShellStart, StartProductGoesThroughTheShellFirst) {
  ScratchDir dir;
  const std::wstring exe = dir / L"tovelin.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  ASSERT_TRUE(tov::StartProduct(exe.c_str()));
  DWORD pid = StartedProcess(exe);
  ASSERT_TRUE(pid) << "the program did not start";
  EXPECT_NE(ParentOf(pid), GetCurrentProcessId());
  KillProcessesOf(exe);
}

}  // namespace
