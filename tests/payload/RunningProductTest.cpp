// A running product, through the real installer and uninstaller: it is asked
// to end before its program is replaced or removed, so that it can save its
// work, and never ended: a copy that does not end within the wait (it asks
// its user, or saves for long) is moved aside and runs on until it has
// saved.
// The product stand-in saves a state file when asked (MainWindow.h), so
// that a copy that saved is told from one that was ended. The installer
// starts the new product through the shell, not as its own child.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "EngineCheck.h"
#include "FileUtils.h"
#include "Product.h"
#include "TestSupport.h"

using namespace tovtest;
using tov::kMainExe;
using tov::kUninstExe;

namespace {

constexpr int kUninstallDone = 0;
constexpr int kUninstallAtRestart = 5;
constexpr int kInstallButton = 1000;  // IDC_BTN_INSTALL
constexpr const wchar_t* kInstallerTitle = L"Tovelin 安装";
constexpr const char* kSavedAtSessionEnd = "saved at session end\r\n";

// A top-level window of process `pid` with the given class, or null.
struct WindowSearch {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<WindowSearch*>(lp);
  DWORD owner = 0;
  wchar_t name[64] = L"";
  GetWindowThreadProcessId(w, &owner);
  GetClassNameW(w, name, 64);
  if (owner != f->pid || lstrcmpW(name, f->cls)) return TRUE;
  f->found = w;
  return FALSE;
}

HWND WindowOf(DWORD pid, const wchar_t* cls) {
  WindowSearch search = {pid, cls, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Starts the installed product with the stand-in's options, and waits until
// its window is up (a copy is asked through its windows).
HANDLE StartProductWith(const std::wstring& exe, const wchar_t* endMode,
                        const std::wstring& state) {
  HANDLE process = Start(exe, std::wstring(L"/end:") + endMode + L" /state:" + state);
  if (!process) return nullptr;
  DWORD pid = GetProcessId(process);
  for (int i = 0; i < 300 && !WindowOf(pid, L"TovelinMainWindow"); ++i) Sleep(50);
  return process;
}

std::wstring PendingRenames() {
  HKEY key;
  std::wstring value;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return value;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &bytes) ==
          ERROR_SUCCESS &&
      bytes) {
    value.resize(bytes / sizeof(wchar_t));
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type,
                     reinterpret_cast<BYTE*>(&value[0]), &bytes);
  }
  RegCloseKey(key);
  return value;
}

// Runs the built installer, clicks install once its window shows, and waits
// for it to end. Its process id, or 0 if it did not run to its end.
DWORD RunInstaller() {
  std::wstring exe = SetupExe(), cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return 0;
  CloseHandle(pi.hThread);
  HWND dialog = nullptr;
  for (int i = 0; i < 600 && !dialog; ++i) {
    HWND w = FindWindowW(nullptr, kInstallerTitle);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (w && owner == pi.dwProcessId && IsWindowVisible(w))
      dialog = w;
    else
      Sleep(50);
  }
  bool ended = false;
  if (dialog) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kInstallButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kInstallButton)));
    ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  }
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return ended ? pi.dwProcessId : 0;
}

class RunningProduct : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    wchar_t appData[MAX_PATH];
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    dir_ = Join(appData, tov::kProductName);
    CreateDirectoryW(L"C:\\tovstate", nullptr);
  }
  void TearDown() override { CoUninitialize(); }
  std::wstring dir_;
};

// One table: how the running copies end once asked, and which program
// asks. Nothing is ever ended: a copy that saves within the wait lets the
// update or removal go on at once; one that takes longer is moved aside, the
// update completes (the removal goes at the next restart, exit code 5), and
// the copy runs on and saves whole.
TEST_F(RunningProduct, IsAskedToEndAndNeverEnded) {
  enum Program { kInstaller, kUninstaller };
  enum Outcome { kEndsInTheWait, kSavesLater, kNeverEnds };
  struct Row {
    std::vector<const wchar_t*> copies;  // the stand-in's /end: option, per running copy
    Program program;
    Outcome outcome;
  };
  std::vector<Row> rows;
  for (Program program : {kInstaller, kUninstaller}) {
    const std::vector<Row> perProgram = {
        {{L"now"}, program, kEndsInTheWait},
        {{L"slow"}, program, kEndsInTheWait},
        // Refuses the query (it asks its user first), then saves and ends
        // within the wait.
        {{L"refuse"}, program, kEndsInTheWait},
        // Two copies: one saves for 4 s as it is told, the other for 2 s from
        // its loop once it returned. A save in one must not use up the
        // other's time, whichever is asked first.
        {{L"slow:4000", L"later:2000"}, program, kEndsInTheWait},
        {{L"later:2000", L"slow:4000"}, program, kEndsInTheWait},
        // Its user answers "save?" after 8 s.
        {{L"refuse:8000"}, program, kSavesLater},
        // Agrees, then saves for 8 s: from its loop, or as it is told.
        {{L"later:8000"}, program, kSavesLater},
        {{L"slow:8000"}, program, kSavesLater},
        {{L"never"}, program, kNeverEnds},
    };
    rows.insert(rows.end(), perProgram.begin(), perProgram.end());
  }
  const std::wstring mainExe = Join(dir_, kMainExe);
  int n = 0;
  for (const Row& row : rows) {
    const bool installer = row.program == kInstaller;
    std::wstring name = installer ? L"install, ends" : L"uninstall, ends";
    for (const wchar_t* end : row.copies) name += std::wstring(L" ") + end;
    SCOPED_TRACE(std::string(name.begin(), name.end()));

    // An earlier version, installed and running.
    LayDownInstall(dir_);
    SetFileAttributesW(mainExe.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string built = ReadFileBytes(ProductExe());
    {
      HANDLE f = CreateFileW(mainExe.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      DWORD written;
      WriteFile(f, "an earlier version", 18, &written, nullptr);
      CloseHandle(f);
    }
    std::vector<HANDLE> old;
    std::vector<std::wstring> states;
    for (const wchar_t* end : row.copies) {
      states.push_back(L"C:\\tovstate\\" + std::to_wstring(++n) + L".txt");
      old.push_back(StartProductWith(mainExe, end, states.back()));
      ASSERT_TRUE(old.back());
    }

    DWORD start = GetTickCount();
    DWORD installerId = 0;
    int rc = 0;
    if (installer) {
      installerId = RunInstaller();
      EXPECT_TRUE(installerId) << "the installer did not run to its end";
    } else {
      rc = RunToEnd(L"\"" + Join(dir_, kUninstExe) + L"\" /S");
    }
    printf("%ls: %lu ms\n", name.c_str(), GetTickCount() - start);

    for (HANDLE copy : old) {
      if (row.outcome == kEndsInTheWait)
        EXPECT_TRUE(HasEnded(copy)) << "a copy did not end within the wait";
      else
        EXPECT_FALSE(HasEnded(copy)) << "a copy was ended, or waited for past the wait";
    }
    if (installer) {
      EXPECT_TRUE(ReadFileBytes(mainExe) == built) << "the update did not complete";
      // The new product, told from the old copies by process id: a copy
      // moved aside still reports the program's path.
      std::vector<DWORD> started;
      for (int i = 0; i < 200 && started.empty(); ++i) {
        for (DWORD pid : ProcessesOf(mainExe)) {
          bool isOld = false;
          for (HANDLE copy : old) isOld = isOld || GetProcessId(copy) == pid;
          if (!isOld) started.push_back(pid);
        }
        if (started.empty()) Sleep(50);
      }
      ASSERT_EQ(started.size(), 1u) << "the new product does not run";
      // Started through the shell, not as the installer's child.
      EXPECT_NE(ParentOf(started[0]), installerId);
      EXPECT_NE(ParentOf(started[0]), 0u);
      HANDLE fresh = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, started[0]);
      TerminateProcess(fresh, 0);
      WaitForSingleObject(fresh, 5000);
      CloseHandle(fresh);
    } else {
      EXPECT_FALSE(Exists(mainExe)) << "the product was not removed";
      EXPECT_FALSE(RegKeyExists(tov::kUninstallKey));
      if (row.outcome == kEndsInTheWait) {
        EXPECT_EQ(rc, kUninstallDone);
      } else {
        EXPECT_EQ(rc, kUninstallAtRestart);
        // The running copy's file, moved aside, and then the folder go at
        // the next restart.
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW(Join(dir_, L"tovelin.exe.~tov*.old").c_str(), &fd);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << "the running copy's file was not moved aside";
        const std::wstring aside = Join(dir_, fd.cFileName);
        EXPECT_FALSE(FindNextFileW(find, &fd)) << "more than one file moved aside";
        FindClose(find);
        const std::wstring pending = PendingRenames();
        size_t file = pending.find(L"\\??\\" + aside + L'\0');
        size_t folder = pending.find(L"\\??\\" + dir_ + L'\0', file);
        EXPECT_NE(file, std::wstring::npos) << "the moved file is not removed at the restart";
        EXPECT_NE(folder, std::wstring::npos) << "the folder is not removed after it";
      }
    }

    // Each copy that saves, saves whole, in its own time.
    for (size_t c = 0; c < old.size(); ++c) {
      if (row.outcome == kNeverEnds) {
        EXPECT_FALSE(Exists(states[c])) << "a copy that never ends saved after all";
        TerminateProcess(old[c], 0);
        WaitForSingleObject(old[c], 5000);
      } else {
        EXPECT_EQ(WaitForSingleObject(old[c], 20000), WAIT_OBJECT_0);
        EXPECT_EQ(ReadFileBytes(states[c]), kSavedAtSessionEnd) << "a copy did not save whole";
      }
      CloseHandle(old[c]);
    }
  }
}

}  // namespace
