// The uninstall entry and App Paths, read back from the prefix's registry.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include "InstallProgress.h"
#include "Product.h"
#include "EngineCheck.h"
#include "TestUtil.h"

using namespace tovtest;
using tov::CInstallProgress;

namespace {

constexpr const wchar_t* kFolder = L"C:\\Program Files\\Tov Reg Test";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteKey(tov::kUninstallKey);
    DeleteKey(tov::kAppPathKey);
    wcscpy(ctx().m_strInstallDir, kFolder);
  }
  static CInstallProgress& ctx() { return CInstallProgress::GetInstance(); }
};

TEST_F(RegistryTest, ValuesTypesAndSizes) {
  // A value of someone else's under the key is left alone.
  SHSetValueW(HKEY_LOCAL_MACHINE, tov::kUninstallKey, L"Comments", REG_SZ, L"x", 4);
  ctx().WriteUninstallEntry();
  ctx().WriteAppPath();

  const std::wstring folder = kFolder;
  struct Case {
    const wchar_t* key;
    const wchar_t* name;
    std::wstring data;
  } cases[] = {
      {tov::kUninstallKey, L"DisplayName", L"Tovelin"},
      // Quoted: the folder has blanks.
      {tov::kUninstallKey, L"UninstallString", L"\"" + folder + L"\\UnInst.exe\""},
      {tov::kUninstallKey, L"DisplayVersion", L"1.0.0.8"},
      {tov::kUninstallKey, L"Publisher", L"Tovelin"},
      {tov::kUninstallKey, L"HelpLink", tov::kHelpLink},
      {tov::kUninstallKey, L"InstallLocation", folder},
      {tov::kUninstallKey, L"Comments", L"x"},
      // App Paths stays plain paths.
      {tov::kAppPathKey, L"", folder + L"\\tovelin.exe"},
      {tov::kAppPathKey, L"Path", folder},
  };
  for (const Case& c : cases) {
    RegValue v;
    ASSERT_TRUE(ReadValue(c.key, c.name, &v)) << c.name;
    EXPECT_EQ(v, Sz(c.data)) << c.name;  // REG_SZ, NUL counted in the size
  }
  EXPECT_EQ(ReadKey(tov::kUninstallKey).size(), 7u);
  EXPECT_EQ(ReadKey(tov::kAppPathKey).size(), 2u);
  EXPECT_TRUE(std::wstring(tov::kHelpLink).rfind(L"https://", 0) == 0);
}

TEST_F(RegistryTest, SecondWriteLeavesTheSameValues) {
  ctx().WriteUninstallEntry();
  ctx().WriteAppPath();
  auto uninstall = ReadKey(tov::kUninstallKey);
  auto appPath = ReadKey(tov::kAppPathKey);
  ctx().WriteUninstallEntry();
  ctx().WriteAppPath();
  EXPECT_EQ(ReadKey(tov::kUninstallKey), uninstall);
  EXPECT_EQ(ReadKey(tov::kAppPathKey), appPath);
}

// What the next installer reads back: the folder of this install.
TEST_F(RegistryTest, NextRunFindsTheInstallFolder) {
  CreateDirectoryW(L"C:\\Program Files", nullptr);
  CreateDirectoryW(kFolder, nullptr);
  ASSERT_TRUE(WriteBytes(std::wstring(kFolder) + L"\\tovelin.exe", "MZ"));
  ctx().WriteAppPath();
  ctx().m_strInstallDir[0] = L'\0';
  ctx().InitDefaultPaths();
  EXPECT_STREQ(ctx().m_strInstallDir, kFolder);
  RemoveTree(kFolder);
}

}  // namespace
