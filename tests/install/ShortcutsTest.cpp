// The four shortcuts, read back through the shell's link object.
#include <gtest/gtest.h>
#include <objbase.h>

#include "ContextAccess.h"
#include "InstallProgress.h"
#include "Product.h"
#include "Shortcuts.h"
#include "EngineCheck.h"
#include "TestUtil.h"

using namespace tovtest;
using tov::CInstallProgress;
using Access = tov::InstallProgressTestAccess;

namespace {

// Every link folder lives under this root, which SetUp removes and recreates, so each test starts
// from an empty tree.
const std::wstring kRoot = L"C:\\tovlinks";
// Never created: links may name a target that does not exist, and the blank checks that paths with
// spaces survive.
const std::wstring kInstall = L"C:\\Program Files\\Tov Link Test";

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shell's link object, used by CreateShortcuts and LoadLink, needs COM on this thread;
    // TearDown undoes it.
    CoInitialize(nullptr);
    RemoveTree(kRoot);
    // CreateDirectoryW fails on an existing folder, which is why the root is removed first.
    ASSERT_TRUE(CreateDirectoryW(kRoot.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((kRoot + L"\\Desktop").c_str(), nullptr));
    auto& c = CInstallProgress::GetInstance();
    // GetInstance always hands back the same object, so each test resets all four folder fields.
    wcscpy(Access::InstallDir(c), kInstall.c_str());
    // The program group's parent is missing too; Quick Launch is missing,
    // as in a fresh profile.
    wcscpy(Access::ProgramsDir(c), (kRoot + L"\\Programs\\Tovelin").c_str());
    wcscpy(Access::DesktopDir(c), (kRoot + L"\\Desktop").c_str());
    wcscpy(Access::QuickLaunchDir(c), (kRoot + L"\\Quick Launch").c_str());
  }
  void TearDown() override {
    RemoveTree(kRoot);
    CoUninitialize();
  }

  // Every link file under the root with what it holds.
  static std::map<std::wstring, std::wstring> Snapshot() {
    std::map<std::wstring, std::wstring> all;
    // Each value is target|working folder|arguments, and a file the link object cannot read is
    // marked, so a stale non-link file stays visible.
    for (const wchar_t* sub : {L"\\Programs\\Tovelin", L"\\Desktop", L"\\Quick Launch"})
      for (const std::wstring& name : ListFolder(kRoot + sub)) {
        Link l = LoadLink(kRoot + sub + L"\\" + name);
        all[std::wstring(sub) + L"\\" + name] =
            l.path + L"|" + l.workDir + L"|" + l.args + (l.loaded ? L"" : L"|unreadable");
      }
    return all;
  }
};

TEST_F(ShortcutsTest, LinksTargetsAndWorkingFolders) {
  CInstallProgress::GetInstance().CreateShortcuts();

  const std::wstring mainExe = kInstall + L"\\tovelin.exe";
  const std::wstring uninst = kInstall + L"\\UnInst.exe";
  // No arguments are expected, so each value ends in "|".
  std::map<std::wstring, std::wstring> expected = {
      {L"\\Programs\\Tovelin\\Tovelin.lnk", mainExe + L"|" + kInstall + L"|"},
      {L"\\Programs\\Tovelin\\卸载Tovelin.lnk", uninst + L"|" + kInstall + L"|"},
      {L"\\Desktop\\Tovelin.lnk", mainExe + L"|" + kInstall + L"|"},
  };
  EXPECT_EQ(Snapshot(), expected);
  // With Quick Launch missing, no link is made there and the folder is not created.
  EXPECT_FALSE(Exists(kRoot + L"\\Quick Launch"));
}

TEST_F(ShortcutsTest, SecondRunOverwritesWithTheSameLinks) {
  // A stale file of the same name is replaced, not kept.
  CreateDirectoryW((kRoot + L"\\Quick Launch").c_str(), nullptr);
  // Creating Quick Launch raises the count to four links; the stale desktop file must become a
  // real link equal to the Quick Launch one.
  ASSERT_TRUE(WriteBytes(kRoot + L"\\Desktop\\Tovelin.lnk", "stale"));
  CInstallProgress::GetInstance().CreateShortcuts();
  auto first = Snapshot();
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[L"\\Desktop\\Tovelin.lnk"], first[L"\\Quick Launch\\Tovelin.lnk"]);
  CInstallProgress::GetInstance().CreateShortcuts();
  EXPECT_EQ(Snapshot(), first);
}

TEST_F(ShortcutsTest, CreateShortcutWithArgumentsAndFailure) {
  const std::wstring link = kRoot + L"\\Desktop\\a.lnk";
  // The working folder comes from the target's folder: "C:\x y\z.exe" gives "C:\x y".
  EXPECT_TRUE(tov::CreateShortcut(L"C:\\x y\\z.exe", link.c_str(), L"/quiet"));
  Link l = LoadLink(link);
  EXPECT_EQ(l.path, L"C:\\x y\\z.exe");
  EXPECT_EQ(l.workDir, L"C:\\x y");
  EXPECT_EQ(l.args, L"/quiet");
  // Into a folder that does not exist: no link, and false.
  EXPECT_FALSE(tov::CreateShortcut(L"C:\\x\\z.exe", (kRoot + L"\\none\\a.lnk").c_str(), nullptr));
  // CreateShortcut does not create the missing folder.
  EXPECT_FALSE(Exists(kRoot + L"\\none"));
}

}  // namespace
