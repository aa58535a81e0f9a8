// Installs, updates and an uninstall with a real-time scanner at work: the
// scanner stand-in (scanner.cpp) holds each new or changed file in the
// install folder and the staging folders, sharing reading only, as a
// scanner holds a file while it scans it. A hold within the installer's
// bound is waited out; a longer one fails the install cleanly, with the
// error and nothing half done. A held new file is no reason to ask a running
// product to end.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "EngineCheck.h"
#include "FileRules.h"
#include "FileUtils.h"
#include "Product.h"
#include "TestSupport.h"

using namespace tovtest;
using tov::kMainExe;
using tov::kUninstExe;

namespace {

constexpr int kInstallButton = 1000;  // IDC_BTN_INSTALL
constexpr int kCloseButton = 1001;    // IDC_BTN_CLOSE
constexpr const wchar_t* kInstallerTitle = L"Tovelin 安装";
constexpr const wchar_t* kErrorTitle = L"错误";
constexpr int kUninstallDone = 0;
// A hold the installer waits out, and one longer than its bound (which a
// failed install's clean-up then waits out in turn).
constexpr DWORD kShortHoldMs = 1500;
constexpr DWORD kLongHoldMs = tov::kHeldWaitMs + 2000;
constexpr const wchar_t* kWork = L"C:\\tovscan";

bool AppendTo(const std::wstring& path, const char* text) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n;
  bool ok = WriteFile(f, text, lstrlenA(text), &n, nullptr);
  return CloseHandle(f) && ok;
}

// True while another program holds `path` so that it cannot be deleted.
bool IsHeld(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

// The scanner stand-in, watching `folders` while the object lives.
class CScanner {
 public:
  CScanner(DWORD holdMs, std::initializer_list<std::wstring> folders) {
    std::wstring name = L"tovscan" + std::to_wstring(GetCurrentProcessId()) + L"." +
                        std::to_wstring(++count_);
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (name + L".ready").c_str());
    stop_ = CreateEventW(nullptr, TRUE, FALSE, (name + L".stop").c_str());
    log_ = std::wstring(kWork) + L"\\" + name + L".log";
    std::wstring args = std::to_wstring(holdMs) + L" " + name + L" \"" + log_ + L"\"";
    for (const std::wstring& f : folders) args += L" \"" + f + L"\"";
    process_ = Start(BuiltProgram(TOV_SCANNER_EXE), args);
    HANDLE waits[] = {ready_, process_};
    ready = process_ && WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
  }
  ~CScanner() { Stop(); }
  // Lets go of every held file and ends the scanner.
  void Stop() {
    if (!process_) return;
    SetEvent(stop_);
    if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseHandle(process_);
    CloseHandle(ready_);
    CloseHandle(stop_);
    process_ = nullptr;
  }
  // Whether the scanner held a file of this name (any folder).
  bool Held(const std::wstring& fileName) const {
    std::string log = ReadFileBytes(log_), name(fileName.begin(), fileName.end());
    return log.find("\\" + name + "\n") != std::string::npos;
  }
  std::string Log() const { return ReadFileBytes(log_); }
  bool ready = false;

 private:
  static inline int count_ = 0;
  HANDLE process_ = nullptr, ready_ = nullptr, stop_ = nullptr;
  std::wstring log_;
};

// Runs the installer whose main program is 8 MiB (TovelinSetupMid) and
// clicks install once its window shows. When the install completes the
// installer ends by itself; when it fails, the error box is read and
// dismissed, and the window, back again, is closed.
// The error box's text, empty if none showed; `ran` false if the installer
// did not run to its end.
std::wstring RunInstaller(bool& ran) {
  ran = false;
  std::wstring exe = BuiltProgram(TOV_MID_SETUP_EXE), cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return L"";
  CloseHandle(pi.hThread);
  auto visibleDialog = [&]() -> HWND {
    HWND w = FindWindowW(nullptr, kInstallerTitle);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    return w && owner == pi.dwProcessId && IsWindowVisible(w) ? w : nullptr;
  };
  HWND dialog = nullptr;
  for (int i = 0; i < 600 && !(dialog = visibleDialog()); ++i) Sleep(50);
  std::wstring error;
  if (dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kInstallButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kInstallButton)));
    HANDLE waits[] = {pi.hProcess};
    // Either the installer ends, or the error box shows.
    for (int i = 0; i < 1200; ++i) {
      if (WaitForMultipleObjects(1, waits, FALSE, 50) == WAIT_OBJECT_0) break;
      HWND box = FindWindowW(L"#32770", kErrorTitle);
      if (!box || !IsWindowVisible(box)) continue;
      error = MessageBoxText(box);
      ClickButton(box, IDOK);
      for (int j = 0; j < 600 && !(dialog = visibleDialog()); ++j) Sleep(50);
      if (dialog)
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kCloseButton, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kCloseButton)));
      break;
    }
    ran = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  }
  if (!ran) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return error;
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    wchar_t appData[MAX_PATH], temp[MAX_PATH];
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    dir_ = Join(appData, tov::kProductName);
    mainExe_ = Join(dir_, kMainExe);
    uninstExe_ = Join(dir_, kUninstExe);
    GetTempPathW(MAX_PATH, temp);
    temp_ = temp;
    temp_.pop_back();  // no trailing backslash
    CreateDirectoryW(kWork, nullptr);
  }
  void TearDown() override {
    KillProcessesOf(mainExe_);
    CoUninitialize();
  }
  std::wstring dir_, mainExe_, uninstExe_, temp_;
};

// Installs first and over an installed copy (not running), with the new
// files held briefly (completes) or past the bound (fails, nothing changed).
TEST_F(Scanner, InstallsWaitForAHeldFileWithinTheBoundAndFailCleanlyPastIt) {
  struct Row {
    const char* name;
    bool update;  // over an installed earlier version
    DWORD holdMs;
    bool completes;
  } rows[] = {
      {"first install, held past the bound", false, kLongHoldMs, false},
      {"first install, held 1.5 s", false, kShortHoldMs, true},
      {"update, held past the bound", true, kLongHoldMs, false},
      {"update, held 1.5 s", true, kShortHoldMs, true},
  };
  const std::string built = ReadFileBytes(BuiltProgram(TOV_MID_PRODUCT_EXE));
  ASSERT_FALSE(built.empty());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A scanner on a busy machine can come too late for a new file (it is
    // told of it only after it was renamed into place): the scene did not
    // happen, and the row runs again, from the start.
    for (int attempt = 1;; ++attempt) {
      KillProcessesOf(mainExe_);
      if (Exists(uninstExe_)) RunToEnd(L"\"" + uninstExe_ + L"\" /S");
      if (row.update) {
        // An earlier version, installed before the scanner started: not new
        // to it.
        tov::DeleteDirectoryTree(dir_.c_str());
        LayDownInstall(dir_);
        ASSERT_TRUE(AppendTo(mainExe_, "an earlier version"));
      } else {
        // The folder is there to be watched (Wine reports no changes in a
        // folder made after the watch began), and empty.
        tov::DeleteDirectoryTree(dir_.c_str());
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
      }
      State before = Snapshot();
      const std::string installed = ReadFileBytes(mainExe_);

      CScanner scanner(row.holdMs, {dir_, temp_});
      ASSERT_TRUE(scanner.ready);
      bool ran = false;
      std::wstring error = RunInstaller(ran);
      const std::string log = scanner.Log();
      EXPECT_TRUE(ran) << "the installer did not run to its end";
      // The new program is the staged one, moved beside the installed one
      // (flushed first, which waits while it is held), or its pending file.
      if (!scanner.Held(std::wstring(tov::kUnpackSub) + L"\\" + kMainExe) &&
          !scanner.Held(std::wstring(kMainExe) + L".~tov.new")) {
        ASSERT_LT(attempt, 3) << "the scanner never held the new program in time\n" << log;
        printf("%s: the scanner came too late, again\n", row.name);
        continue;
      }
      if (row.completes) {
        EXPECT_EQ(error, L"") << "the install failed\n" << log;
        EXPECT_TRUE(ReadFileBytes(mainExe_) == built) << "the new program is not in place";
        std::vector<DWORD> started;
        for (int i = 0; i < 200 && (started = ProcessesOf(mainExe_)).empty(); ++i) Sleep(50);
        EXPECT_EQ(started.size(), 1u) << "the new product does not run";
        scanner.Stop();
        // Only the two programs in the folder, nothing beside them.
        std::vector<std::wstring> files = ListFolder(dir_);
        EXPECT_EQ(files.size(), 2u);
        EXPECT_TRUE(Exists(uninstExe_));
      } else {
        EXPECT_NE(error, L"") << "no error shown\n" << log;
        EXPECT_TRUE(ReadFileBytes(mainExe_) == installed) << "the installed program changed";
        scanner.Stop();
        State after = Snapshot();
        std::wstring changes = Difference(before, after);
        EXPECT_TRUE(after == before) << "the failed install left changes:\n"
                                     << std::string(changes.begin(), changes.end()) << log;
      }
      break;
    }
  }
}

// A held new program is waited for, not taken for the product running: a
// copy of the product that runs from an aside name (an earlier update could
// not end it) is not asked to end, as the installed file is free.
TEST_F(Scanner, AHeldNewFileDoesNotAskTheRunningProductToEnd) {
  tov::DeleteDirectoryTree(dir_.c_str());
  LayDownInstall(dir_);
  const std::wstring aside = mainExe_ + L".~tov0000000000000001.old";
  const std::wstring state = std::wstring(kWork) + L"\\asked.txt";
  ASSERT_TRUE(CopyFileW(mainExe_.c_str(), aside.c_str(), FALSE));
  HANDLE running = Start(aside, L"/end:now /state:" + state);
  ASSERT_TRUE(running);
  Sleep(2000);  // its window up, and the copies no longer new to a scanner
  {
    CScanner scanner(kShortHoldMs, {dir_, temp_});
    ASSERT_TRUE(scanner.ready);
    bool ran = false;
    EXPECT_EQ(RunInstaller(ran), L"") << "the install failed";
    EXPECT_TRUE(ran);
    EXPECT_TRUE(scanner.Held(std::wstring(kMainExe) + L".~tov.new")) << scanner.Log();
  }
  EXPECT_FALSE(HasEnded(running)) << "the running copy was ended";
  EXPECT_FALSE(Exists(state)) << "the running copy was asked to end";
  TerminateProcess(running, 0);
  CloseHandle(running);
}

// The uninstaller with a scanner holding both programs (just changed): it
// waits for them, removes everything and its own file.
TEST_F(Scanner, UninstallWaitsForHeldFiles) {
  tov::DeleteDirectoryTree(dir_.c_str());
  LayDownInstall(dir_);
  CScanner scanner(kShortHoldMs, {dir_});
  ASSERT_TRUE(scanner.ready);
  ASSERT_TRUE(AppendTo(mainExe_, "changed"));
  ASSERT_TRUE(AppendTo(uninstExe_, "changed"));
  for (int i = 0; i < 100 && !(IsHeld(mainExe_) && IsHeld(uninstExe_)); ++i) Sleep(10);
  ASSERT_TRUE(IsHeld(mainExe_)) << "the scanner did not hold the program";
  EXPECT_EQ(kUninstallDone, RunToEnd(L"\"" + uninstExe_ + L"\" /S")) << scanner.Log();
  scanner.Stop();
  EXPECT_FALSE(Exists(mainExe_));
  EXPECT_FALSE(Exists(uninstExe_));
  EXPECT_FALSE(Exists(dir_));
  EXPECT_FALSE(RegKeyExists(tov::kUninstallKey));
  EXPECT_FALSE(RegKeyExists(tov::kAppPathKey));
}

}  // namespace
