// The uninstaller, run for real under Wine against an install laid down in a
// fresh prefix with the install's own names. Each test is its own ctest
// test in its own prefix (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <shlobj.h>

#include "FileSwap.h"
#include "FileUtils.h"
#include "Product.h"
#include "TestSupport.h"

using namespace tovtest;
using tov::kAppPathKey;
using tov::kMainExe;
using tov::kMainLink;
using tov::kUninstallKey;
using tov::kUninstExe;
using tov::kUninstLink;

namespace {

// Exit codes of UnInst.exe.
constexpr int kDone = 0;
constexpr int kNotInstalled = 2;

class Uninstall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    links_ = InstallLinkFolders();
    // Quick Launch does not exist in a fresh prefix; a user who has it gets
    // the fourth link, which must go as well.
    tov::CreateDirectoryTree(links_.quickLaunch.c_str());
    wchar_t appData[MAX_PATH];
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    defaultDir_ = Join(appData, tov::kProductName);
  }
  void TearDown() override { CoUninitialize(); }

  int RunUninstaller(const std::wstring& dir, const wchar_t* args = L" /S") {
    return RunToEnd(L"\"" + Join(dir, kUninstExe) + L"\"" + args);
  }

  LinkFolders links_;
  std::wstring defaultDir_;
};

// Install, uninstall with /S: the prefix is as before, the uninstaller's own
// file and the install folder included; its temporary copy is the one thing
// left, until the next restart.
class UninstallRoundTrip : public Uninstall,
                           public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(UninstallRoundTrip, RestoresThePrefix) {
  std::wstring dir = *GetParam() ? GetParam() : defaultDir_;
  State before = Snapshot();
  LayDownInstall(dir);
  ASSERT_EQ(Join(dir, kMainExe), LinkTarget(Join(links_.quickLaunch, kMainLink)));
  ASSERT_TRUE(Exists(Join(links_.programs, kUninstLink)));
  ASSERT_TRUE(RegKeyExists(kUninstallKey));

  EXPECT_EQ(kDone, RunUninstaller(dir));
  EXPECT_FALSE(Exists(dir)) << "install folder left";

  // Before a restart only the removal copy and its folder remain, in %TEMP%.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  State after = Snapshot();
  int leftInTemp = 0;
  for (const auto& [path, what] : after)
    if (!before.count(path) && path.rfind(temp, 0) == 0 && path.find(L"TovUninst") != path.npos)
      ++leftInTemp;
  EXPECT_EQ(2, leftInTemp) << "the copy and its folder";

  Restart();
  State restarted = Snapshot();
  EXPECT_EQ(before, restarted) << "differences:\n" << Difference(before, restarted).c_str();
}

INSTANTIATE_TEST_SUITE_P(Folders, UninstallRoundTrip,
                         ::testing::Values(L"",  // the default folder
                                           L"C:\\Program Files\\托维林 Tovelin 1.0"));

// Files that the install did not put into its folder stay, and so does the
// folder then; only the install's two programs go.
TEST_F(Uninstall, LeavesUserFilesAndTheirFolder) {
  LayDownInstall(defaultDir_);
  WriteTextFile(Join(defaultDir_, L"notes.txt"), "mine");
  CreateDirectoryW(Join(defaultDir_, L"data").c_str(), nullptr);
  WriteTextFile(Join(defaultDir_, L"data\\save.dat"), "mine too");
  State before = Snapshot();

  EXPECT_EQ(kDone, RunUninstaller(defaultDir_));

  State after = Snapshot();
  EXPECT_TRUE(Exists(Join(defaultDir_, L"notes.txt")));
  EXPECT_TRUE(Exists(Join(defaultDir_, L"data\\save.dat")));
  EXPECT_FALSE(Exists(Join(defaultDir_, kMainExe)));
  EXPECT_FALSE(Exists(Join(defaultDir_, kUninstExe))) << "own file left after exit";
  EXPECT_FALSE(RegKeyExists(kUninstallKey));
  EXPECT_FALSE(RegKeyExists(kAppPathKey));
  EXPECT_FALSE(Exists(links_.programs)) << "empty program group left";
  EXPECT_FALSE(Exists(Join(links_.desktop, kMainLink)));
  EXPECT_FALSE(Exists(Join(links_.quickLaunch, kMainLink)));
  EXPECT_TRUE(Exists(links_.quickLaunch)) << "Quick Launch is not the install's folder";
}

// What an update left beside the programs (cut off, or with the old
// product still running and moved aside) goes with the install; a file of
// the user's under a name like those stays, and so does the folder then.
TEST_F(Uninstall, RemovesWhatAnUpdateLeftBeside) {
  LayDownInstall(defaultDir_);
  wchar_t pending[MAX_PATH], aside[MAX_PATH], uninstPending[MAX_PATH];
  ASSERT_TRUE(tov::PendingPathOf(pending, Join(defaultDir_, kMainExe).c_str()));
  ASSERT_TRUE(tov::AsidePathOf(aside, Join(defaultDir_, kMainExe).c_str(), 0x01DC0123456789ABull));
  ASSERT_TRUE(tov::PendingPathOf(uninstPending, Join(defaultDir_, kUninstExe).c_str()));
  for (const wchar_t* name : {pending, aside, uninstPending}) WriteTextFile(name, "left by an update");
  WriteTextFile(Join(defaultDir_, L"tovelin.exe.old"), "mine");
  EXPECT_EQ(kDone, RunUninstaller(defaultDir_));
  for (const wchar_t* name : {pending, aside, uninstPending}) EXPECT_FALSE(Exists(name));
  EXPECT_FALSE(Exists(Join(defaultDir_, kMainExe)));
  EXPECT_TRUE(Exists(Join(defaultDir_, L"tovelin.exe.old"))) << "the user's file went";
}

// Every running copy of the product is ended: the installed program, a copy
// an update moved aside, and any program whose path begins with the
// product's (the one rule for running copies). Programs elsewhere, and one
// in the install folder under another name, are not.
TEST_F(Uninstall, EndsTheRunningProductAndNothingElse) {
  LayDownInstall(defaultDir_);
  const std::wstring other = L"C:\\Other\\tovelin.exe";
  const std::wstring lookalike = Join(defaultDir_, L"tovelin.exe.old.exe");
  const std::wstring bystander = Join(defaultDir_, L"tovelin2.exe");
  wchar_t aside[MAX_PATH];
  ASSERT_TRUE(tov::AsidePathOf(aside, Join(defaultDir_, kMainExe).c_str(), 0x01DC0123456789ABull));
  tov::CreateDirectoryTree(L"C:\\Other");
  for (const std::wstring& copy : {other, lookalike, bystander, std::wstring(aside)})
    ASSERT_TRUE(CopyFileW(ProductExe().c_str(), copy.c_str(), FALSE));
  HANDLE product = Start(Join(defaultDir_, kMainExe));
  HANDLE asideProduct = Start(aside);
  HANDLE lookalikeProduct = Start(lookalike);
  HANDLE otherProduct = Start(other);
  HANDLE bystanderProduct = Start(bystander);
  ASSERT_TRUE(product && asideProduct && lookalikeProduct && otherProduct && bystanderProduct);

  EXPECT_EQ(kDone, RunUninstaller(defaultDir_));

  EXPECT_TRUE(HasEnded(product));
  EXPECT_TRUE(HasEnded(asideProduct));
  EXPECT_TRUE(HasEnded(lookalikeProduct));
  EXPECT_FALSE(HasEnded(otherProduct));
  EXPECT_FALSE(HasEnded(bystanderProduct));
  EXPECT_FALSE(Exists(Join(defaultDir_, kMainExe)));
  EXPECT_FALSE(Exists(aside));
  EXPECT_TRUE(Exists(lookalike));
  for (HANDLE h : {otherProduct, bystanderProduct}) TerminateProcess(h, 0);
  for (HANDLE h : {product, asideProduct, lookalikeProduct, otherProduct, bystanderProduct})
    CloseHandle(h);
}

// A second uninstall finds nothing, says so in its exit code and changes
// nothing, not even its own file.
TEST_F(Uninstall, SecondRunFindsNothingAndChangesNothing) {
  LayDownInstall(defaultDir_);
  WriteTextFile(Join(defaultDir_, L"notes.txt"), "mine");
  ASSERT_EQ(kDone, RunUninstaller(defaultDir_));
  ASSERT_TRUE(CopyFileW(UninstExe().c_str(), Join(defaultDir_, kUninstExe).c_str(), FALSE));
  State before = Snapshot();

  EXPECT_EQ(kNotInstalled, RunUninstaller(defaultDir_));

  State after = Snapshot();
  EXPECT_EQ(before, after) << "differences:\n" << Difference(before, after).c_str();
}

// No install folder is a drive root: an uninstaller there removes nothing,
// not even the files and entries that name it, and says so.
TEST_F(Uninstall, AtADriveRootRemovesNothing) {
  LayDownInstall(L"C:");
  State before = Snapshot();

  EXPECT_EQ(kNotInstalled, RunUninstaller(L"C:"));

  State after = Snapshot();
  EXPECT_EQ(before, after) << "differences:\n" << Difference(before, after).c_str();
  EXPECT_TRUE(Exists(Join(L"C:", kMainExe)));
  EXPECT_TRUE(Exists(Join(L"C:", kUninstExe)));
}

// What names another folder belongs to another install: an uninstall entry
// and App Paths pointing elsewhere, a desktop link to another copy, and a
// user's file in the program group all stay.
TEST_F(Uninstall, LeavesWhatBelongsToAnotherFolder) {
  LayDownInstall(defaultDir_);
  const std::wstring elsewhere = L"D:\\Apps\\Tovelin";
  SetRegString(kUninstallKey, L"UninstallString", Join(elsewhere, kUninstExe));
  SetRegString(kUninstallKey, L"InstallLocation", elsewhere);
  SetRegString(kAppPathKey, L"", Join(elsewhere, kMainExe));
  SetRegString(kAppPathKey, L"Path", elsewhere);
  ASSERT_TRUE(MakeLink(Join(elsewhere, kMainExe), Join(links_.desktop, kMainLink)));
  WriteTextFile(Join(links_.programs, L"readme.txt"), "user's");

  EXPECT_EQ(kDone, RunUninstaller(defaultDir_));

  EXPECT_EQ(Join(elsewhere, kUninstExe), RegString(kUninstallKey, L"UninstallString"));
  EXPECT_EQ(Join(elsewhere, kMainExe), RegString(kAppPathKey, L""));
  EXPECT_EQ(Join(elsewhere, kMainExe), LinkTarget(Join(links_.desktop, kMainLink)));
  EXPECT_TRUE(Exists(Join(links_.programs, L"readme.txt")));
  EXPECT_FALSE(Exists(Join(links_.programs, kMainLink)));
  EXPECT_FALSE(Exists(Join(links_.programs, kUninstLink)));
  EXPECT_FALSE(Exists(Join(links_.quickLaunch, kMainLink)));
  EXPECT_FALSE(Exists(defaultDir_));
}

}  // namespace

namespace {

constexpr int kCancelled = 3;
constexpr const wchar_t* kTitle = L"Tovelin 卸载";

// Without /S: one question, and a short message with the result.
TEST_F(Uninstall, AsksOnceAndReportsTheResult) {
  LayDownInstall(defaultDir_);
  const std::wstring cmd = L"\"" + Join(defaultDir_, kUninstExe) + L"\"";
  State installed = Snapshot();

  {  // No: nothing changes.
    CJobRun run(cmd);
    HWND box = WaitForMessageBox(kTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(L"确定要卸载 Tovelin 吗？", MessageBoxText(box));
    EXPECT_TRUE(GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO));
    ClickButton(box, IDNO);
    EXPECT_EQ(kCancelled, run.Wait());
    State after = Snapshot();
    EXPECT_EQ(installed, after) << Difference(installed, after).c_str();
  }
  {  // Yes: removed, then told so.
    CJobRun run(cmd);
    HWND box = WaitForMessageBox(kTitle);
    ASSERT_TRUE(box);
    ClickButton(box, IDYES);
    HWND result = nullptr;
    for (int i = 0; i < 300 && (!result || result == box); ++i) {
      Sleep(100);
      result = WaitForMessageBox(kTitle);
    }
    ASSERT_TRUE(result && result != box);
    EXPECT_EQ(L"Tovelin 已成功卸载。", MessageBoxText(result));
    ClickButton(result, IDOK);
    EXPECT_EQ(kDone, run.Wait());
    EXPECT_FALSE(Exists(defaultDir_));
  }
  {  // Again, from a copy put back: nothing is installed, and it says so.
    tov::CreateDirectoryTree(defaultDir_.c_str());
    CopyFileW(UninstExe().c_str(), Join(defaultDir_, kUninstExe).c_str(), FALSE);
    CJobRun run(cmd);
    HWND box = WaitForMessageBox(kTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(L"未找到已安装的 Tovelin，没有需要卸载的内容。", MessageBoxText(box));
    ClickButton(box, IDOK);
    EXPECT_EQ(kNotInstalled, run.Wait());
    EXPECT_TRUE(Exists(Join(defaultDir_, kUninstExe)));
  }
}

// A product that does not end when asked (here: its user has not answered
// "save?" yet) is never ended: the uninstaller asks its user to close it and
// try again. Cancel leaves everything as it was, the product running; once
// the product is closed, Retry removes the install.
TEST_F(Uninstall, AsksToCloseTheProductThatDoesNotEnd) {
  LayDownInstall(defaultDir_);
  const std::wstring cmd = L"\"" + Join(defaultDir_, kUninstExe) + L"\"";
  HANDLE product = Start(Join(defaultDir_, kMainExe), L"/end:refuse:600000");
  ASSERT_TRUE(product);
  Sleep(1000);  // its window up
  State installed = Snapshot();
  const wchar_t* kRunning =
      L"Tovelin 正在运行，无法卸载。请关闭该程序后点击“重试”，或点击“取消”退出卸载。";

  for (int id : {IDCANCEL, IDRETRY}) {
    CJobRun run(cmd);
    HWND box = WaitForMessageBox(kTitle);
    ASSERT_TRUE(box);
    ClickButton(box, IDYES);
    HWND running = nullptr;
    for (int i = 0; i < 300 && (!running || running == box); ++i) {
      Sleep(100);
      running = WaitForMessageBox(kTitle);
    }
    ASSERT_TRUE(running && running != box);
    EXPECT_EQ(kRunning, MessageBoxText(running));
    EXPECT_TRUE(GetDlgItem(running, IDRETRY) && GetDlgItem(running, IDCANCEL));
    EXPECT_FALSE(HasEnded(product)) << "the product was ended";
    if (id == IDCANCEL) {
      ClickButton(running, IDCANCEL);
      EXPECT_EQ(kCancelled, run.Wait());
      State after = Snapshot();
      EXPECT_EQ(installed, after) << Difference(installed, after).c_str();
      EXPECT_FALSE(HasEnded(product));
      continue;
    }
    // The user closes the product, then tries again.
    HWND window = FindWindowW(L"TovelinMainWindow", nullptr);
    ASSERT_TRUE(window);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(product, 10000), WAIT_OBJECT_0);
    ClickButton(running, IDRETRY);
    HWND result = nullptr;
    for (int i = 0; i < 300 && (!result || result == running); ++i) {
      Sleep(100);
      result = WaitForMessageBox(kTitle);
    }
    ASSERT_TRUE(result && result != running);
    EXPECT_EQ(L"Tovelin 已成功卸载。", MessageBoxText(result));
    ClickButton(result, IDOK);
    EXPECT_EQ(kDone, run.Wait());
    EXPECT_FALSE(Exists(defaultDir_));
  }
  TerminateProcess(product, 0);
  CloseHandle(product);
}

}  // namespace

namespace {

constexpr int kIncomplete = 1;

// The product's file held open by some other program cannot be deleted:
// the uninstall stops with the install whole (registered, linked, its
// uninstaller in place) and says so; once the file is free it completes.
TEST_F(Uninstall, StopsWithTheInstallWholeWhenTheProductCannotBeDeleted) {
  LayDownInstall(defaultDir_);
  State installed = Snapshot();
  HANDLE held = CreateFileW(Join(defaultDir_, kMainExe).c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);

  EXPECT_EQ(kIncomplete, RunUninstaller(defaultDir_));
  State after = Snapshot();
  EXPECT_EQ(installed, after) << "differences:\n" << Difference(installed, after).c_str();

  CloseHandle(held);
  EXPECT_EQ(kDone, RunUninstaller(defaultDir_));
  EXPECT_FALSE(Exists(defaultDir_));
}

}  // namespace
