// The install context: default paths from App Paths and the special folders,
// and removal of the staging folder. Runs in a fresh prefix (it writes HKLM).
#include "ContextAccess.h"
#include "InstallProgress.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include "FileUtils.h"
#include "Product.h"
#include "TestUtil.h"

using namespace tovtest;
using tov::CInstallProgress;
using Access = tov::InstallProgressTestAccess;

namespace {

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = L"";
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}

// Writes the App Paths value, with its terminator or (as any program may
// write it) without.
void SetAppPath(const std::wstring& value, bool terminated = true) {
  ASSERT_EQ(ERROR_SUCCESS,
            SHSetValueW(HKEY_LOCAL_MACHINE, tov::kAppPathKey, L"", REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + terminated) * sizeof(wchar_t))));
}

class InstallProgressTest : public ::testing::Test {
 protected:
  void TearDown() override { SHDeleteKeyW(HKEY_LOCAL_MACHINE, tov::kAppPathKey); }
  std::wstring InstallDirAfterInit() {
    CInstallProgress& ctx = CInstallProgress::GetInstance();
    ctx.InitDefaultPaths();
    return ctx.InstallDir();
  }
};

}  // namespace

TEST_F(InstallProgressTest, IsOneObject) {
  EXPECT_EQ(&CInstallProgress::GetInstance(), &CInstallProgress::GetInstance());
}

TEST_F(InstallProgressTest, DefaultFoldersWithoutAnInstalledCopy) {
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, tov::kAppPathKey);
  CInstallProgress& ctx = CInstallProgress::GetInstance();
  ctx.InitDefaultPaths();
  std::wstring appData = SpecialFolder(CSIDL_APPDATA);
  ASSERT_FALSE(appData.empty());
  EXPECT_EQ(appData + L"\\Tovelin", std::wstring(ctx.InstallDir()));
  EXPECT_EQ(SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\Tovelin", std::wstring(ctx.ProgramsDir()));
  EXPECT_EQ(SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), std::wstring(ctx.DesktopDir()));
  EXPECT_EQ(appData + L"\\Microsoft\\Internet Explorer\\Quick Launch",
            std::wstring(ctx.QuickLaunchDir()));
  // Nothing is created by resolving the paths.
  EXPECT_FALSE(Exists(ctx.InstallDir()));
  EXPECT_FALSE(Exists(ctx.ProgramsDir()));
}

TEST_F(InstallProgressTest, InstalledCopyFromAppPaths) {
  ScratchDir dir(L"app paths");
  std::wstring installed = dir / L"Apps\\Tovelin";
  ASSERT_TRUE(tov::CreateDirectoryTree(installed.c_str()));
  ASSERT_TRUE(WriteBytes(installed + L"\\tovelin.exe", "MZ"));
  std::wstring fallback = SpecialFolder(CSIDL_APPDATA) + L"\\Tovelin";

  // A program at a drive root, and one in the current folder, named relative
  // to the drive and to the folder.
  ASSERT_TRUE(WriteBytes(L"C:\\tovelin.exe", "MZ"));
  ASSERT_TRUE(SetCurrentDirectoryW(installed.c_str()));
  // The longest path there is (MAX_PATH - 1 characters), of an existing file.
  std::wstring longDir = dir / std::wstring(200, L'l');
  std::wstring longest = longDir + L"\\" + std::wstring(MAX_PATH - 2 - longDir.size(), L'x');
  ASSERT_EQ(longest.size(), MAX_PATH - 1u);
  ASSERT_TRUE(tov::CreateDirectoryTree(longDir.c_str()));
  ASSERT_TRUE(WriteBytes(longest, "MZ"));

  struct Case {
    std::wstring value;
    bool terminated;
    std::wstring expected;
  } cases[] = {
      {installed + L"\\tovelin.exe", true, installed},  // an existing file: its folder
      {installed, true, dir / L"Apps"},                 // an existing folder: its parent
      {installed + L"\\gone.exe", true, fallback},      // a missing file: the default
      {L"", true, fallback},
      // Never a bare root, never relative to the current drive or folder.
      {L"C:\\tovelin.exe", true, fallback},
      {L"tovelin.exe", true, fallback},
      {installed.substr(2) + L"\\tovelin.exe", true, fallback},
      // Stored without a terminator: read whole, or not at all.
      {longest, false, longDir},
      {longest + L"y", false, fallback},
      {installed + L"\\tovelin.exe", false, installed},
  };
  for (const Case& c : cases) {
    SetAppPath(c.value, c.terminated);
    EXPECT_EQ(c.expected, InstallDirAfterInit())
        << "App Paths = " << std::string(c.value.begin(), c.value.end())
        << (c.terminated ? "" : " (no terminator)");
  }
  SetCurrentDirectoryW(L"C:\\");
  DeleteFileW(L"C:\\tovelin.exe");
}

// A folder lookup that fails leaves its paths empty: the AppData folder
// redirected (through the user's shell folders, as Windows' folder
// redirection does) to a network share that is offline. The failed lookup
// may leave that path in its buffer; it is not used, and nothing is put
// relative to the current drive either.
TEST_F(InstallProgressTest, FailedLookupLeavesItsPathsEmpty) {
  const wchar_t* kShellFolders =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  wchar_t original[MAX_PATH] = L"";
  DWORD originalSize = sizeof original;
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"AppData",
                                        RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, original,
                                        &originalSize));
  const std::wstring offline = L"\\\\offline-server\\profiles\\%USERNAME%\\AppData\\Roaming";
  ASSERT_EQ(ERROR_SUCCESS,
            SHSetValueW(HKEY_CURRENT_USER, kShellFolders, L"AppData", REG_EXPAND_SZ,
                        offline.c_str(), static_cast<DWORD>((offline.size() + 1) * sizeof(wchar_t))));
  wchar_t probe[MAX_PATH];
  bool lookupFailed = !SHGetSpecialFolderPathW(nullptr, probe, CSIDL_APPDATA, FALSE);

  CInstallProgress& ctx = CInstallProgress::GetInstance();
  ctx.InitDefaultPaths();
  std::wstring installDir = ctx.InstallDir(), quickLaunch = ctx.QuickLaunchDir();
  SHSetValueW(HKEY_CURRENT_USER, kShellFolders, L"AppData", REG_EXPAND_SZ, original, originalSize);
  ASSERT_TRUE(lookupFailed) << "the AppData lookup did not fail";

  EXPECT_EQ(installDir, L"");
  EXPECT_EQ(quickLaunch, L"");
  // The other folders are looked up on their own.
  EXPECT_EQ(SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\Tovelin", std::wstring(ctx.ProgramsDir()));
  EXPECT_EQ(SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), std::wstring(ctx.DesktopDir()));
}

TEST_F(InstallProgressTest, RemoveTempFilesOnlyAfterStaging) {
  ScratchDir dir;
  std::wstring temp = dir / L"12345";
  ASSERT_TRUE(tov::CreateDirectoryTree((temp + L"\\tovbox").c_str()));
  ASSERT_TRUE(WriteBytes(temp + L"\\tovbox\\tovelin.exe", "MZ"));
  SetFileAttributesW((temp + L"\\tovbox\\tovelin.exe").c_str(), FILE_ATTRIBUTE_READONLY);

  CInstallProgress& ctx = CInstallProgress::GetInstance();
  wcscpy(Access::TempDir(ctx), temp.c_str());
  Access::SetPrepared(ctx, false);
  ctx.RemoveTempFiles();
  EXPECT_TRUE(Exists(temp + L"\\tovbox\\tovelin.exe"));

  Access::SetPrepared(ctx, true);
  ctx.RemoveTempFiles();
  EXPECT_FALSE(Exists(temp));
}
