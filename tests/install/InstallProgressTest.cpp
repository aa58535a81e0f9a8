// The install context: default paths from App Paths and the special folders,
// and removal of the staging folder. Runs in a fresh prefix (it writes HKLM).
#include "InstallProgress.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include "FileUtils.h"
#include "Product.h"
#include "TestUtil.h"

using namespace tovtest;
using tov::CInstallProgress;

namespace {

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = L"";
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}

void SetAppPath(const std::wstring& value) {
  ASSERT_EQ(ERROR_SUCCESS,
            SHSetValueW(HKEY_LOCAL_MACHINE, tov::kAppPathKey, L"", REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

class InstallProgressTest : public ::testing::Test {
 protected:
  void TearDown() override { SHDeleteKeyW(HKEY_LOCAL_MACHINE, tov::kAppPathKey); }
  std::wstring InstallDirAfterInit() {
    CInstallProgress& ctx = CInstallProgress::GetInstance();
    ctx.InitDefaultPaths();
    return ctx.m_strInstallDir;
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
  EXPECT_EQ(appData + L"\\Tovelin", std::wstring(ctx.m_strInstallDir));
  EXPECT_EQ(SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\Tovelin", std::wstring(ctx.m_strProgramsDir));
  EXPECT_EQ(SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), std::wstring(ctx.m_strDesktopDir));
  EXPECT_EQ(appData + L"\\Microsoft\\Internet Explorer\\Quick Launch",
            std::wstring(ctx.m_strQuickLaunchDir));
  // Nothing is created by resolving the paths.
  EXPECT_FALSE(Exists(ctx.m_strInstallDir));
  EXPECT_FALSE(Exists(ctx.m_strProgramsDir));
}

TEST_F(InstallProgressTest, InstalledCopyFromAppPaths) {
  ScratchDir dir(L"app paths");
  std::wstring installed = dir / L"Apps\\Tovelin";
  ASSERT_EQ(1, tov::CreateDirectoryTree(installed.c_str()));
  ASSERT_TRUE(WriteBytes(installed + L"\\tovelin.exe", "MZ"));
  std::wstring fallback = SpecialFolder(CSIDL_APPDATA) + L"\\Tovelin";

  struct Case {
    std::wstring value, expected;
  } cases[] = {
      {installed + L"\\tovelin.exe", installed},          // an existing file: its folder
      {installed, dir / L"Apps"},                         // an existing folder: its parent
      {installed + L"\\gone.exe", fallback},              // a missing file: the default
      {L"", fallback},
  };
  for (const Case& c : cases) {
    SetAppPath(c.value);
    EXPECT_EQ(c.expected, InstallDirAfterInit()) << "App Paths = " << std::string(c.value.begin(), c.value.end());
  }
}

TEST_F(InstallProgressTest, RemoveTempFilesOnlyAfterStaging) {
  ScratchDir dir;
  std::wstring temp = dir / L"12345";
  ASSERT_EQ(1, tov::CreateDirectoryTree((temp + L"\\tovbox").c_str()));
  ASSERT_TRUE(WriteBytes(temp + L"\\tovbox\\tovelin.exe", "MZ"));
  SetFileAttributesW((temp + L"\\tovbox\\tovelin.exe").c_str(), FILE_ATTRIBUTE_READONLY);

  CInstallProgress& ctx = CInstallProgress::GetInstance();
  wcscpy(ctx.m_strTempDir, temp.c_str());
  ctx.m_bPrepared = 0;
  ctx.RemoveTempFiles();
  EXPECT_TRUE(Exists(temp + L"\\tovbox\\tovelin.exe"));

  ctx.m_bPrepared = 1;
  ctx.RemoveTempFiles();
  EXPECT_FALSE(Exists(temp));
}
