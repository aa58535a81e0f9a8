// The true round trip: the install engine installs (its own install
// sequence, from programs staged as the installer stages them), the
// uninstaller removes it again. Each test is its own ctest test in a fresh
// prefix (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include "FileUtils.h"
#include "InstallProgress.h"
#include "Product.h"
#include "TestSupport.h"

using namespace tovtest;
using tov::kMainExe;
using tov::kMainLink;
using tov::kUninstExe;
using tov::kUninstLink;

namespace {

constexpr int kDone = 0;
constexpr int kNotInstalled = 2;

// Processes of this prefix running `exe` (compared without case).
int CountProcessesOf(const std::wstring& exe) {
  DWORD ids[1024], bytes = 0;
  if (!EnumProcesses(ids, sizeof ids, &bytes)) return -1;
  int count = 0;
  for (DWORD i = 0; i < bytes / sizeof ids[0]; ++i) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[i]);
    if (!h) continue;
    wchar_t image[MAX_PATH];
    DWORD len = MAX_PATH;
    if (QueryFullProcessImageNameW(h, 0, image, &len) && lstrcmpiW(image, exe.c_str()) == 0)
      ++count;
    CloseHandle(h);
  }
  return count;
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    links_ = InstallLinkFolders();
    // A user with a Quick Launch folder gets all four links.
    tov::CreateDirectoryTree(links_.quickLaunch.c_str());
    before_ = Snapshot();
  }
  void TearDown() override { CoUninitialize(); }

  // Installs with the engine's install sequence, into the folder that the
  // engine chooses itself; returns that folder. The programs are staged as
  // the installer stages them: read-only, in a folder under %TEMP%, which
  // the installer removes when its window closes.
  std::wstring Install() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring staging = std::wstring(temp) + L"tovtest-stage";
    const std::wstring unpack = Join(staging, tov::kUnpackSub);
    tov::CreateDirectoryTree(unpack.c_str());
    const std::pair<const wchar_t*, std::wstring> programs[] = {{kMainExe, ProductExe()},
                                                                {kUninstExe, UninstExe()}};
    for (const auto& [name, built] : programs) {
      CopyFileW(built.c_str(), Join(unpack, name).c_str(), FALSE);
      SetFileAttributesW(Join(unpack, name).c_str(),
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    }
    auto& install = tov::CInstallProgress::GetInstance();
    install.InitDefaultPaths();
    wcscpy(install.m_strUnpackDir, unpack.c_str());
    install.Install(nullptr);
    tov::DeleteDirectoryTree(staging.c_str());
    return install.m_strInstallDir;
  }

  int Uninstall(const std::wstring& dir) {
    return RunToEnd(L"\"" + Join(dir, kUninstExe) + L"\" /S");
  }

  // The prefix after a restart (the uninstaller's temporary copy goes then)
  // is the prefix before the install, plus `kept`.
  void ExpectBackToBefore(const State& kept = {}) {
    Restart();
    State expected = before_;
    expected.insert(kept.begin(), kept.end());
    State now = Snapshot();
    EXPECT_EQ(expected, now) << "differences:\n" << Difference(expected, now).c_str();
  }

  void ExpectInstalled(const std::wstring& dir) {
    EXPECT_TRUE(Exists(Join(dir, kMainExe)));
    EXPECT_TRUE(Exists(Join(dir, kUninstExe)));
    // Quoted or not: a command line naming the installed uninstaller.
    std::wstring command = RegString(tov::kUninstallKey, L"UninstallString");
    EXPECT_TRUE(command == Join(dir, kUninstExe) || command == L"\"" + Join(dir, kUninstExe) + L"\"")
        << command;
    EXPECT_EQ(Join(dir, kMainExe), RegString(tov::kAppPathKey, L""));
    EXPECT_EQ(Join(dir, kMainExe), LinkTarget(Join(links_.programs, kMainLink)));
    EXPECT_EQ(Join(dir, kUninstExe), LinkTarget(Join(links_.programs, kUninstLink)));
    EXPECT_EQ(Join(dir, kMainExe), LinkTarget(Join(links_.desktop, kMainLink)));
    EXPECT_EQ(Join(dir, kMainExe), LinkTarget(Join(links_.quickLaunch, kMainLink)));
  }

  LinkFolders links_;
  State before_;
};

// Install (the installed product starts, as after every install), then
// uninstall with /S while it runs: the product is ended, and the prefix is
// as before, but for a file the user added and so its folder.
TEST_F(RoundTrip, UninstallWhileTheProductRunsKeepsOnlyUserFiles) {
  const std::wstring dir = Install();
  ExpectInstalled(dir);
  const std::wstring notes = Join(dir, L"notes.txt");
  WriteTextFile(notes, "mine");
  const State kept = {{dir, L"<dir>"}, {notes, L"attr 0 size 4"}};
  ASSERT_EQ(1, CountProcessesOf(Join(dir, kMainExe))) << "the installed product runs";

  EXPECT_EQ(kDone, Uninstall(dir));

  EXPECT_EQ(0, CountProcessesOf(Join(dir, kMainExe)));
  EXPECT_FALSE(Exists(Join(dir, kUninstExe))) << "own file left after exit";
  ExpectBackToBefore(kept);
}

// Install, uninstall, install again: the second install is a normal fresh
// one, and after its uninstall the prefix is exactly as before; then a
// second uninstall finds nothing and changes nothing.
TEST_F(RoundTrip, InstallUninstallInstallAgainThenUninstallTwice) {
  const std::wstring dir = Install();
  ASSERT_EQ(kDone, Uninstall(dir));
  ASSERT_FALSE(Exists(dir));

  EXPECT_EQ(dir, Install()) << "the same default folder";
  ExpectInstalled(dir);
  EXPECT_EQ(kDone, Uninstall(dir));
  EXPECT_FALSE(Exists(dir));
  ExpectBackToBefore();

  // An uninstaller put back into the emptied place finds nothing.
  tov::CreateDirectoryTree(dir.c_str());
  ASSERT_TRUE(CopyFileW(UninstExe().c_str(), Join(dir, kUninstExe).c_str(), FALSE));
  State put = Snapshot();
  EXPECT_EQ(kNotInstalled, Uninstall(dir));
  State after = Snapshot();
  EXPECT_EQ(put, after) << "differences:\n" << Difference(put, after).c_str();
}

}  // namespace
