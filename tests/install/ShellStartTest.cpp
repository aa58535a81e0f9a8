// Starting the installed product through the desktop shell, the fallback
// when the shell cannot do it, and the bounds on a shell that hangs: real
// processes under Wine, whose parent is read from a process snapshot; the
// shell's side of the bounds played by stand-ins on the real shell thread.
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
  ASSERT_EQ(tov::ProcessShellStarter().Start(exe.c_str(), SW_SHOW), tov::StartResult::Started);
  DWORD pid = StartedProcess(exe);
  ASSERT_TRUE(pid) << "the program did not start";
  EXPECT_NE(ParentOf(pid), GetCurrentProcessId()) << "started as the caller's child";
  EXPECT_NE(ParentOf(pid), 0u);
  KillProcessesOf(exe);
}

TEST_F(ShellStart, StartProductGoesThroughTheShellFirst) {
  ScratchDir dir;
  const std::wstring exe = dir / L"tovelin.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  ASSERT_EQ(tov::StartProduct(exe.c_str()), tov::StartResult::Started);
  DWORD pid = StartedProcess(exe);
  ASSERT_TRUE(pid) << "the program did not start";
  EXPECT_NE(ParentOf(pid), GetCurrentProcessId());
  KillProcessesOf(exe);
}

// The shell's side, as a case row says: each step gives (the fake shell
// object, or a start), fails, or blocks until the case releases the gate
// (and then gives).
enum class Step { Gives, Fails, Blocks };
struct StandIn {
  Step find, findAfresh, execute;
};
const StandIn* g_act = nullptr;
HANDLE g_gate = nullptr;
volatile LONG g_finds = 0;
volatile LONG g_blocked = 0;
std::wstring g_casePath;
volatile LONG g_executes = 0;  // of g_casePath
int g_shownAs = -1;

struct FakeShell : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
} g_fakeShell;

bool Act(Step step) {
  if (step == Step::Blocks) {
    InterlockedIncrement(&g_blocked);
    WaitForSingleObject(g_gate, INFINITE);
    InterlockedDecrement(&g_blocked);
  }
  return step != Step::Fails;
}
IUnknown* FindStandIn() {
  bool first = InterlockedIncrement(&g_finds) == 1;
  return Act(first ? g_act->find : g_act->findAfresh) ? &g_fakeShell : nullptr;
}
bool ExecuteStandIn(IUnknown* shell, const wchar_t* path, int show) {
  if (shell == &g_fakeShell && g_casePath == path) {
    InterlockedIncrement(&g_executes);
    g_shownAs = show;
  }
  return Act(g_act->execute);
}

// The caller never waits on the shell beyond the bounds: a lookup that does
// not finish counts as failed and the product starts as the caller's child;
// a start the shell does not answer is left to the shell, and nothing else
// starts the product, not even when the shell answers later. A start given
// up before the shell was asked is never made. Each case returns while a
// stand-in is still blocked, which is the bound at work.
TEST_F(ShellStart, ShellStepsAreBounded) {
  using tov::StartResult;
  struct Case {
    const char* what;
    StandIn act;
    StartResult result;
    bool ownChild;  // the fallback started the product
    LONG executes;  // shell starts asked for the product, in the end
  };
  const Case cases[] = {
      {"no shell", {Step::Fails, Step::Fails, Step::Gives}, StartResult::Started, true, 0},
      {"the shell refuses, also afresh", {Step::Gives, Step::Gives, Step::Fails},
       StartResult::Started, true, 2},
      {"the shell starts it", {Step::Gives, Step::Gives, Step::Gives}, StartResult::Started,
       false, 1},
      {"the lookup hangs", {Step::Blocks, Step::Gives, Step::Gives}, StartResult::Started, true,
       0},
      {"the start hangs", {Step::Gives, Step::Gives, Step::Blocks}, StartResult::TimedOut, false,
       1},
      {"the start fails, the fresh lookup hangs", {Step::Gives, Step::Blocks, Step::Fails},
       StartResult::Started, true, 1},
  };
  const tov::ShellSteps standIns = {FindStandIn, ExecuteStandIn};
  ScratchDir dir;
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::wstring exe = dir / (L"p" + std::to_wstring(++n) + L"\\tovelin.exe");
    ASSERT_TRUE(PlaceProbe(exe));
    g_act = &k.act;
    g_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_finds = g_executes = g_blocked = 0;
    g_casePath = exe;
    g_shownAs = -1;
    bool blocks = k.act.find == Step::Blocks || k.act.findAfresh == Step::Blocks ||
                  k.act.execute == Step::Blocks;
    {
      tov::CShellStarter starter(standIns, 2000, 2000);
      starter.WarmUp();
      EXPECT_EQ(tov::StartProduct(exe.c_str(), starter), k.result);
      EXPECT_EQ(g_blocked, blocks ? 1 : 0) << "a stand-in should still be blocked";
      if (!k.ownChild) {
        EXPECT_TRUE(ProcessesOf(exe).empty()) << "started besides the shell";
      }

      // Released, the shell's side finishes what it was given; a start
      // behind it in the thread's queue is handled after that.
      SetEvent(g_gate);
      starter.Start((dir / L"sync.exe").c_str(), SW_HIDE);
      EXPECT_EQ(g_executes, k.executes);
      if (k.executes) {
        EXPECT_EQ(g_shownAs, SW_SHOW);
      }
    }
    if (k.ownChild) {
      DWORD pid = StartedProcess(exe);
      EXPECT_TRUE(pid) << "the fallback did not start the program";
      if (pid) {
        EXPECT_EQ(ParentOf(pid), GetCurrentProcessId());
      }
      KillProcessesOf(exe);
    } else {
      EXPECT_TRUE(ProcessesOf(exe).empty()) << "started besides the shell";
    }
    CloseHandle(g_gate);
  }

  // A path that names no program: neither way starts anything.
  StandIn none = {Step::Fails, Step::Fails, Step::Fails};
  g_act = &none;
  tov::CShellStarter starter(standIns, 2000, 2000);
  EXPECT_EQ(tov::StartProduct((dir / L"missing.exe").c_str(), starter), StartResult::Failed);
}

}  // namespace
