// The engine's file and process utilities, against real files and processes
// of the Wine test prefix.
#include "FileUtils.h"

#include <gtest/gtest.h>

#include "EngineCheck.h"
#include "TestUtil.h"

using namespace tovtest;

namespace {

// True while some process runs the program at `path`: asked of the kernel
// through the process's own image name.
bool ProcessRunning(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

HANDLE StartDirect(const std::wstring& exe) {
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

}  // namespace

TEST(CreateDirectoryTree, CreatesTheMissingChainAndAcceptsExistingFolders) {
  ScratchDir dir;
  std::wstring deep = dir / L"a b\\c;d\\e";
  EXPECT_TRUE(tov::CreateDirectoryTree(deep.c_str()));
  EXPECT_TRUE(IsDir(deep));
  EXPECT_TRUE(tov::CreateDirectoryTree(deep.c_str()));     // already there
  EXPECT_TRUE(tov::CreateDirectoryTree(dir.Path().c_str()));
}

TEST(CreateDirectoryTree, FailsWhereNothingCanBeMade) {
  EXPECT_FALSE(tov::CreateDirectoryTree(L"Q:\\"));       // a drive that does not exist
  EXPECT_FALSE(tov::CreateDirectoryTree(L"Q:\\x\\y"));
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"file", "x"));            // a file where a folder should go
  EXPECT_FALSE(tov::CreateDirectoryTree((dir / L"file\\sub").c_str()));
}

// A file goes whatever its attributes; a folder, and a file held open, stay,
// the held file with the attributes it had.
TEST(DeleteFileForce, DeletesWhateverTheAttributesAndLeavesWhatCannotGo) {
  ScratchDir dir;
  const std::wstring file = dir / L"f.txt";
  const DWORD kAttributes[] = {
      FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY,
      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (DWORD attributes : kAttributes) {
    ASSERT_TRUE(WriteBytes(file, "x"));
    SetFileAttributesW(file.c_str(), attributes);
    EXPECT_TRUE(tov::DeleteFileForce(file.c_str())) << attributes;
    EXPECT_FALSE(Exists(file)) << attributes;
  }
  EXPECT_TRUE(tov::DeleteFileForce((dir / L"missing").c_str()));
  EXPECT_FALSE(tov::DeleteFileForce(dir.Path().c_str()));
  EXPECT_TRUE(IsDir(dir.Path()));

  const std::wstring held = dir / L"held.txt";
  ASSERT_TRUE(WriteBytes(held, "h"));
  SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  HANDLE open = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, open);
  EXPECT_FALSE(tov::DeleteFileForce(held.c_str()));
  CloseHandle(open);
  EXPECT_TRUE(Exists(held));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            GetFileAttributesW(held.c_str()) &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

namespace {

// Holds `path` open for reading, sharing reading only, as a scanner does,
// for `ms` from its start; the hold is in place once the object is made.
class CScannerHold {
 public:
  CScannerHold(const std::wstring& path, DWORD ms) : ms_(ms) {
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    thread_ = CreateThread(nullptr, 0, Release, this, 0, nullptr);
  }
  ~CScannerHold() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  bool Held() const { return file_ != INVALID_HANDLE_VALUE && thread_; }

 private:
  static DWORD WINAPI Release(void* self) {
    auto* hold = static_cast<CScannerHold*>(self);
    Sleep(hold->ms_);
    CloseHandle(hold->file_);
    return 0;
  }
  HANDLE file_;
  HANDLE thread_;
  DWORD ms_;
};

}  // namespace

// The held-file rule: a step on a file that a scanner holds is tried again
// until the hold ends, if it ends within the bound; a hold longer than the
// bound fails the step as before, and other errors fail at once.
TEST(RetryWhileHeld, WaitsOutAHoldWithinTheBoundOnly) {
  ScratchDir dir;
  const std::wstring file = dir / L"new.exe", moved = dir / L"moved.exe";
  struct Row {
    const char* step;
    DWORD holdMs;
    bool done;
  } rows[] = {
      {"delete", 400, true},
      {"delete", tov::kHeldWaitMs + 1500, false},
      {"rename", 400, true},
      {"rename", tov::kHeldWaitMs + 1500, false},
      {"wait", 400, true},
      {"wait", tov::kHeldWaitMs + 1500, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.step) + " held " + std::to_string(row.holdMs) + " ms");
    DeleteFileW(moved.c_str());
    ASSERT_TRUE(WriteBytes(file, "x"));
    bool done;
    {
      CScannerHold hold(file, row.holdMs);
      ASSERT_TRUE(hold.Held());
      if (!strcmp(row.step, "delete")) {
        done = tov::DeleteFileForce(file.c_str());
      } else if (!strcmp(row.step, "rename")) {
        done = tov::RetryWhileHeld([&] { return MoveFileExW(file.c_str(), moved.c_str(), 0); });
      } else {
        done = tov::WaitWhileHeld(file.c_str());
      }
    }
    EXPECT_EQ(row.done, done);
    if (!strcmp(row.step, "delete")) {
      EXPECT_EQ(!done, Exists(file));
    } else if (!strcmp(row.step, "rename")) {
      EXPECT_EQ(done, Exists(moved));
    }
  }
  // Another error fails as it is, its reason kept.
  EXPECT_FALSE(tov::RetryWhileHeld(
      [&] { return MoveFileExW((dir / L"missing").c_str(), moved.c_str(), 0); }));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(IsDirectoryWritable, RejectsMissingFoldersAndFiles) {
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"file", "x"));
  EXPECT_FALSE(tov::IsDirectoryWritable((dir / L"missing").c_str()));
  EXPECT_FALSE(tov::IsDirectoryWritable((dir / L"file").c_str()));
}

TEST(IsDirectoryWritable, LeavesNoProbeAndNeverTouchesExistingFiles) {
  ScratchDir dir;
  // Occupy every probe name the next few hundred milliseconds could give.
  int tick = static_cast<int>(GetTickCount());
  for (int i = 0; i < 400; ++i)
    ASSERT_TRUE(WriteBytes(dir / (std::to_wstring(tick + i) + L".tmp"), "keep me"));
  EXPECT_TRUE(tov::IsDirectoryWritable(dir.Path().c_str()));
  for (int i = 0; i < 400; ++i)
    ASSERT_EQ("keep me", ReadBytes(dir / (std::to_wstring(tick + i) + L".tmp"))) << i;

  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((dir / L"*").c_str(), &fd);
  int count = 0;
  do count += fd.cFileName[0] != L'.';
  while (FindNextFileW(find, &fd));
  FindClose(find);
  EXPECT_EQ(400, count);  // the probe is gone again
}

// The folder comes from the script test that made it immutable on the Linux
// side (root ignores permission bits; see unwritable_folder.sh).
TEST(IsDirectoryWritable, RefusesAnUnwritableFolder) {
  const char* dir = getenv("TOV_UNWRITABLE_DIR");
  if (!dir) GTEST_SKIP() << "run through unwritable_folder.sh";
  std::wstring path(dir, dir + strlen(dir));
  ASSERT_TRUE(IsDir(path));
  EXPECT_FALSE(tov::IsDirectoryWritable(path.c_str()));
}

TEST(DeleteDirectoryTree, RemovesReadOnlyHiddenAndNestedEntries) {
  ScratchDir dir;
  std::wstring root = dir / L"tree";
  ASSERT_TRUE(tov::CreateDirectoryTree((root + L"\\sub\\deeper").c_str()));
  ASSERT_TRUE(WriteBytes(root + L"\\ro.txt", "r"));
  ASSERT_TRUE(WriteBytes(root + L"\\sub\\hidden.txt", "h"));
  ASSERT_TRUE(WriteBytes(root + L"\\sub\\deeper\\sys.txt", "s"));
  SetFileAttributesW((root + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((root + L"\\sub\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((root + L"\\sub\\deeper\\sys.txt").c_str(),
                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((root + L"\\sub").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(tov::DeleteDirectoryTree(root.c_str()));
  EXPECT_FALSE(Exists(root));
  EXPECT_TRUE(IsDir(dir.Path()));
}

TEST(DeleteDirectoryTree, MissingFolderIsLeftAndReported) {
  ScratchDir dir;
  EXPECT_FALSE(tov::DeleteDirectoryTree((dir / L"missing").c_str()));
}

TEST(DeleteDirectoryTree, RefusesAnEmptyPath) {
  // "" must not turn into the root of the current drive.
  ScratchDir dir;
  ASSERT_TRUE(WriteBytes(dir / L"keep.txt", "k"));
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  SetCurrentDirectoryW(dir.Path().c_str());
  EXPECT_FALSE(tov::DeleteDirectoryTree(L""));
  SetCurrentDirectoryW(cwd);
  EXPECT_TRUE(Exists(dir / L"keep.txt"));
}

// Links made by links.sh from the Unix side (Wine 8's CreateSymbolicLinkW
// reports success and makes nothing; a Unix symlink in the prefix shows as a
// reparse point): TOV_LINKS_DIR holds outside\precious.txt, and two links
// to outside: tree\link inside a tree, and swapped, a folder itself swapped
// for a link (as a staging folder could be).
//
// Nothing of what a link points to may go. Windows removes the links
// themselves (and then the tree); Wine 8 cannot remove a link to a folder
// that is not empty (error 145), so there the link stays, still a link, and
// so does the tree that holds it.
TEST(DeleteDirectoryTree, RemovesLinksButNotWhatTheyPointTo) {
  const char* links = getenv("TOV_LINKS_DIR");
  if (!links) GTEST_SKIP() << "run through links.sh";
  const std::wstring dir = DosPath(links);
  const std::wstring outside = dir + L"\\outside";
  struct Case {
    std::wstring folder, link;
  } cases[] = {{dir + L"\\tree", dir + L"\\tree\\link"}, {dir + L"\\swapped", dir + L"\\swapped"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link.begin(), c.link.end()));
    DWORD attr = GetFileAttributesW(c.link.c_str());
    ASSERT_NE(attr, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(attr & FILE_ATTRIBUTE_REPARSE_POINT);

    bool removed = tov::DeleteDirectoryTree(c.folder.c_str());
    EXPECT_EQ("p", ReadBytes(outside + L"\\precious.txt"));
    attr = GetFileAttributesW(c.link.c_str());
    if (removed) {
      EXPECT_FALSE(Exists(c.folder));
    } else {
      EXPECT_NE(attr, INVALID_FILE_ATTRIBUTES);
      EXPECT_TRUE(attr & FILE_ATTRIBUTE_REPARSE_POINT) << "the link is no longer a link";
    }
  }
}

// The running-copy rule, through the one function that may end what it
// finds (for the install's own uninstaller): the probe has no window, so it
// is waited for briefly and then ended by force.
constexpr DWORD kBriefWaitMs = 200;

tov::EndResult EndByForce(const std::wstring& path) {
  return tov::EndProcessesByPath(path.c_str(), kBriefWaitMs, tov::IfStillRunning::EndByForce);
}

TEST(RunningCopies, MatchThePathAndEveryPathThatBeginsWithIt) {
  ScratchDir dir;
  // ';' separates patterns and '[' starts a set for a wildcard matcher: both
  // must be plain characters of the path here.
  std::wstring exe = dir / L"Tov ;[1] x\\tovelin.exe";
  std::wstring other = dir / L"Tov ;[1] x-other\\tovelin.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  ASSERT_TRUE(PlaceProbe(other));
  HANDLE target = StartDirect(exe);
  HANDLE bystander = StartDirect(other);
  ASSERT_TRUE(target && bystander);
  ASSERT_TRUE(WaitForFile(exe + L".ran", 10000));
  ASSERT_TRUE(WaitForFile(other + L".ran", 10000));

  EXPECT_TRUE(tov::IsProgramRunning(exe.c_str()));
  EXPECT_EQ(tov::EndResult::EndedByForce, EndByForce(exe));
  EXPECT_FALSE(ProcessRunning(target));
  EXPECT_TRUE(ProcessRunning(bystander));
  EXPECT_FALSE(tov::IsProgramRunning(exe.c_str()));

  // A prefix matches every program whose path begins with it.
  EXPECT_EQ(tov::EndResult::EndedByForce, EndByForce(dir / L"Tov ;[1] x-"));
  EXPECT_FALSE(ProcessRunning(bystander));
  CloseHandle(target);
  CloseHandle(bystander);
}

// A copy started through the short (8.3) name of its folder is a copy of
// the long path, and the other way round.
TEST(RunningCopies, MatchThroughShortNames) {
  ScratchDir dir;
  std::wstring exe = dir / L"Long folder name of the product\\tovelin.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  wchar_t shortExe[MAX_PATH];
  DWORD n = GetShortPathNameW(exe.c_str(), shortExe, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  ASSERT_NE(exe, shortExe) << "no short name to start it through";
  for (bool startShort : {true, false}) {
    SCOPED_TRACE(startShort ? "started through the short name" : "asked with the short name");
    HANDLE copy = StartDirect(startShort ? shortExe : exe);
    ASSERT_TRUE(copy);
    for (int i = 0; i < 100 && !tov::IsProgramRunning(startShort ? exe.c_str() : shortExe); ++i)
      Sleep(100);
    EXPECT_EQ(tov::EndResult::EndedByForce, EndByForce(startShort ? exe : shortExe));
    EXPECT_FALSE(ProcessRunning(copy));
    TerminateProcess(copy, 0);
    CloseHandle(copy);
  }
}

// A program path of the longest length there is (MAX_PATH - 1 characters)
// is matched like any other.
TEST(RunningCopies, MatchThePathOfTheLongestLength) {
  ScratchDir dir;
  std::wstring folder = dir / std::wstring(200, L'k');
  std::wstring exe = folder + L"\\" + std::wstring(MAX_PATH - 1 - folder.size() - 5, L'p') + L".exe";
  ASSERT_EQ(exe.size(), MAX_PATH - 1u);
  ASSERT_TRUE(PlaceProbe(exe));
  HANDLE target = StartDirect(exe);
  ASSERT_TRUE(target);
  // Until the new process's modules can be read, nothing matches yet.
  for (int i = 0; i < 100 && !tov::IsProgramRunning(exe.c_str()) && ProcessRunning(target); ++i)
    Sleep(100);
  EXPECT_EQ(tov::EndResult::EndedByForce, EndByForce(exe));
  EXPECT_FALSE(ProcessRunning(target));
  TerminateProcess(target, 0);
  CloseHandle(target);
}

TEST(RunningCopies, NeverIncludeTheCaller) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_FALSE(tov::IsProgramRunning(self));
  EXPECT_EQ(tov::EndResult::NothingRan, EndByForce(self));
  EXPECT_EQ(tov::EndResult::NothingRan, EndByForce(ModuleDir()));
}

TEST(RunningCopies, NoneAndNoWaitWhenNothingRuns) {
  ScratchDir dir;
  DWORD start = GetTickCount();
  EXPECT_EQ(tov::EndResult::NothingRan,
            tov::EndProcessesByPath((dir / L"none.exe").c_str(), 5000, tov::IfStillRunning::Leave));
  EXPECT_LT(GetTickCount() - start, 4000u);  // did not wait out the time-out
  EXPECT_EQ(tov::EndResult::NothingRan,
            tov::EndProcessesByPath(nullptr, 5000, tov::IfStillRunning::EndByForce));
  EXPECT_FALSE(tov::IsProgramRunning(nullptr));
  EXPECT_FALSE(tov::IsProgramRunning(L""));
}

// A copy that does not end when asked is left running: only the caller
// that holds no work of the user's asks for the forced end.
TEST(RunningCopies, AreLeftRunningUnlessTheForcedEndIsAsked) {
  ScratchDir dir;
  std::wstring exe = dir / L"stays.exe";
  ASSERT_TRUE(PlaceProbe(exe));
  HANDLE copy = StartDirect(exe);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(WaitForFile(exe + L".ran", 10000));
  DWORD start = GetTickCount();
  EXPECT_EQ(tov::EndResult::StillRunning,
            tov::EndProcessesByPath(exe.c_str(), 500, tov::IfStillRunning::Leave));
  DWORD spent = GetTickCount() - start;
  EXPECT_GE(spent, 450u) << "not waited for";
  EXPECT_TRUE(ProcessRunning(copy));
  EXPECT_EQ(tov::EndResult::EndedByForce, EndByForce(exe));
  EXPECT_FALSE(ProcessRunning(copy));
  CloseHandle(copy);
}

TEST(RunProgram, QuotesAPathWithBlanks) {
  ScratchDir dir;
  // Unquoted, "<dir>\a b\probe.exe" would first start "<dir>\a.exe".
  std::wstring planted = dir / L"a.exe";
  std::wstring real = dir / L"a b\\probe.exe";
  ASSERT_TRUE(PlaceProbe(planted));
  ASSERT_TRUE(PlaceProbe(real));
  EXPECT_TRUE(tov::RunProgram(real.c_str(), SW_HIDE, 0));
  EXPECT_TRUE(WaitForFile(real + L".ran", 10000));
  EXPECT_FALSE(Exists(planted + L".ran"));
  EXPECT_TRUE(KillProcessesOf(real));
}

TEST(RunProgram, WaitsOnlyWhenAskedAndReportsFailure) {
  ScratchDir dir;
  std::wstring quick = dir / L"quick.exe";
  std::wstring slow = dir / L"slow.exe";
  ASSERT_TRUE(PlaceProbe(quick));
  ASSERT_TRUE(PlaceProbe(slow));
  EXPECT_TRUE(tov::RunProgram(quick.c_str(), SW_HIDE, 10000));  // ended in time
  EXPECT_TRUE(Exists(quick + L".ran"));
  EXPECT_FALSE(tov::RunProgram(slow.c_str(), SW_HIDE, 300));     // still running
  EXPECT_TRUE(KillProcessesOf(slow));
  EXPECT_FALSE(tov::RunProgram((dir / L"missing.exe").c_str(), SW_HIDE, 0));
}

namespace {
LONG g_settingChanges = 0;
LRESULT CALLBACK ListenProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WININICHANGE && wp == SPI_SETNONCLIENTMETRICS) ++g_settingChanges;
  return DefWindowProcW(w, msg, wp, lp);
}
}  // namespace

TEST(BroadcastSettingChangeAsync, ReachesTopLevelWindowsWithoutBlocking) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ListenProc;
  wc.lpszClassName = L"TovBroadcastListener";
  RegisterClassW(&wc);
  HWND w = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         nullptr, nullptr);
  ASSERT_TRUE(w);
  // This thread does not pump messages during the call: the broadcast must
  // come from another thread, or it would wait on us.
  DWORD start = GetTickCount();
  tov::BroadcastSettingChangeAsync();
  EXPECT_LT(GetTickCount() - start, 1000u);
  for (int i = 0; i < 500 && g_settingChanges == 0; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  EXPECT_EQ(1, g_settingChanges);
  DestroyWindow(w);
}
