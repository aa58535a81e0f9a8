// A running product, through the real installer and uninstaller: it is asked
// to end before its program is replaced or removed, so that it can save its
// work; only a copy that does not end within the wait is ended by force.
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
constexpr int kInstallButton = 1000;  // IDC_BTN_INSTALL
constexpr const wchar_t* kInstallerTitle = L"Tovelin 安装";
constexpr const char* kSavedAtSessionEnd = "saved at session end\r\n";

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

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

// One table: how the running copy ends once asked, and which program asks.
TEST_F(RunningProduct, IsAskedToEndBeforeItIsReplacedOrRemoved) {
  enum Program { kInstaller, kUninstaller };
  struct Row {
    const wchar_t* end;  // the stand-in's /end: option
    Program program;
    bool saves;  // it ends by itself, its work saved; else it is ended by force
  } rows[] = {
      {L"now", kInstaller, true},   {L"slow", kInstaller, true},   {L"never", kInstaller, false},
      {L"now", kUninstaller, true}, {L"slow", kUninstaller, true}, {L"never", kUninstaller, false},
      // Refuses the query (it asks its user first), then saves and ends
      // within the wait: it is not ended by force.
      {L"refuse", kInstaller, true}, {L"refuse", kUninstaller, true},
  };
  const std::wstring mainExe = Join(dir_, kMainExe);
  for (const Row& row : rows) {
    const bool installer = row.program == kInstaller;
    std::wstring name = std::wstring(installer ? L"install" : L"uninstall") + L", ends " + row.end;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const std::wstring state = L"C:\\tovstate\\" + std::wstring(row.end) +
                               (installer ? L"-install.txt" : L"-uninstall.txt");

    // An earlier version, installed and running.
    LayDownInstall(dir_);
    SetFileAttributesW(mainExe.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string built = ReadFileBytes(ProductExe());
    {
      HANDLE f = CreateFileW(mainExe.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      ASSERT_NE(f, INVALID_HANDLE_VALUE);
      DWORD n;
      WriteFile(f, "an earlier version", 18, &n, nullptr);
      CloseHandle(f);
    }
    HANDLE old = StartProductWith(mainExe, row.end, state);
    ASSERT_TRUE(old);

    DWORD start = GetTickCount();
    DWORD installerId = 0;
    if (installer) {
      installerId = RunInstaller();
      EXPECT_TRUE(installerId) << "the installer did not run to its end";
    } else {
      EXPECT_EQ(kUninstallDone, RunToEnd(L"\"" + Join(dir_, kUninstExe) + L"\" /S"));
    }
    printf("%ls: %lu ms\n", name.c_str(), GetTickCount() - start);

    EXPECT_TRUE(HasEnded(old)) << "the running copy was not ended";
    if (row.saves)
      EXPECT_EQ(ReadFileBytes(state), kSavedAtSessionEnd) << "the copy did not save";
    else
      EXPECT_FALSE(Exists(state)) << "a copy that never ends saved after all";
    if (installer) {
      EXPECT_TRUE(ReadFileBytes(mainExe) == built) << "the update did not complete";
      std::vector<DWORD> started;
      for (int i = 0; i < 200 && (started = ProcessesOf(mainExe)).empty(); ++i) Sleep(50);
      ASSERT_EQ(started.size(), 1u) << "the new product does not run";
      // Started through the shell, not as the installer's child.
      EXPECT_NE(ParentOf(started[0]), installerId);
      EXPECT_NE(ParentOf(started[0]), 0u);
      tov::KillProcessesByPath(mainExe.c_str(), 5000);
    } else {
      EXPECT_FALSE(Exists(mainExe)) << "the product was not removed";
    }
    if (!HasEnded(old)) TerminateProcess(old, 0);
    CloseHandle(old);
  }
}

}  // namespace
