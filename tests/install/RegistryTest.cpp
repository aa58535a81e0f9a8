// The uninstall entry and App Paths, read back from the prefix's registry.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include "ContextAccess.h"
#include "InstallProgress.h"
#include "Product.h"
#include "EngineCheck.h"
#include "TestUtil.h"

using namespace tovtest;
using tov::CInstallProgress;
using Access = tov::InstallProgressTestAccess;

namespace {

constexpr const wchar_t* kFolder = L"C:\\Program Files\\Tov Reg Test";

// The values other programs and our own tests rely on, written out: the
// tests below take keys and messages from Product.h, so a wrong constant
// there must fail here.
TEST(ProductContract, KeysAndMessagesHaveTheirAgreedValues) {
  struct Key {
    const wchar_t* constant;
    const wchar_t* literal;
  };
  const Key keys[] = {
      {tov::kAppPathKey, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tovelin.exe"},
      {tov::kUninstallKey,
       L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
       L"{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}"},
  };
  for (const Key& k : keys) EXPECT_STREQ(k.literal, k.constant);
  struct Message {
    UINT constant;
    UINT literal;
  };
  const Message messages[] = {
      {tov::WM_PREPARE_FILES, 0x1401},
      {tov::WM_START_INSTALL, 0x1402},
      {tov::WM_INSTALL_FINISHED, 0x3402},
      {tov::WM_INSTALL_FAILED, 0x3403},
  };
  for (const Message& m : messages) EXPECT_EQ(m.literal, m.constant);
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteKey(tov::kUninstallKey);
    DeleteKey(tov::kAppPathKey);
    wcscpy(Access::InstallDir(ctx()), kFolder);
  }
  static CInstallProgress& ctx() { return CInstallProgress::GetInstance(); }
};

RegValue Dword(DWORD value) {
  RegValue v;
  v.type = REG_DWORD;
  v.data.assign(reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value) + 4);
  return v;
}

std::wstring Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t text[16];
  swprintf(text, 16, L"%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return text;
}

TEST_F(RegistryTest, ValuesTypesAndSizes) {
  // A value of someone else's under the key is left alone.
  SHSetValueW(HKEY_LOCAL_MACHINE, tov::kUninstallKey, L"Comments", REG_SZ, L"x", 4);
  // Installed files of 3000 and 1025 bytes: 4025 bytes, 4 KiB rounded up.
  const std::wstring folder = kFolder;
  CreateDirectoryW(L"C:\\Program Files", nullptr);
  CreateDirectoryW(kFolder, nullptr);
  ASSERT_TRUE(WriteBytes(folder + L"\\tovelin.exe", std::string(3000, 'm')));
  ASSERT_TRUE(WriteBytes(folder + L"\\UnInst.exe", std::string(1025, 'u')));
  std::wstring dayBefore = Today();
  ctx().WriteUninstallEntry();
  ctx().WriteAppPath();
  std::wstring dayAfter = Today();
  RemoveTree(kFolder);

  struct Case {
    const wchar_t* key;
    const wchar_t* name;
    RegValue data;
  } cases[] = {
      {tov::kUninstallKey, L"DisplayName", Sz(L"Tovelin")},
      // Quoted: the folder has blanks.
      {tov::kUninstallKey, L"UninstallString", Sz(L"\"" + folder + L"\\UnInst.exe\"")},
      {tov::kUninstallKey, L"DisplayVersion", Sz(L"1.0.0.8")},
      {tov::kUninstallKey, L"Publisher", Sz(L"Tovelin")},
      {tov::kUninstallKey, L"HelpLink", Sz(tov::kHelpLink)},
      {tov::kUninstallKey, L"InstallLocation", Sz(folder)},
      // What Programs and Features and deployment tools read.
      {tov::kUninstallKey, L"DisplayIcon", Sz(L"\"" + folder + L"\\tovelin.exe\",0")},
      {tov::kUninstallKey, L"QuietUninstallString", Sz(L"\"" + folder + L"\\UnInst.exe\" /S")},
      {tov::kUninstallKey, L"EstimatedSize", Dword(4)},
      {tov::kUninstallKey, L"NoModify", Dword(1)},
      {tov::kUninstallKey, L"NoRepair", Dword(1)},
      {tov::kUninstallKey, L"Comments", Sz(L"x")},
      // App Paths stays plain paths.
      {tov::kAppPathKey, L"", Sz(folder + L"\\tovelin.exe")},
      {tov::kAppPathKey, L"Path", Sz(folder)},
  };
  for (const Case& c : cases) {
    RegValue v;
    ASSERT_TRUE(ReadValue(c.key, c.name, &v)) << c.name;
    EXPECT_EQ(v, c.data) << c.name;  // REG_SZ: NUL counted in the size
  }
  RegValue date;
  ASSERT_TRUE(ReadValue(tov::kUninstallKey, L"InstallDate", &date));
  EXPECT_TRUE(date == Sz(dayBefore) || date == Sz(dayAfter)) << "not today's date, YYYYMMDD";
  EXPECT_EQ(ReadKey(tov::kUninstallKey).size(), 13u);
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
  Access::InstallDir(ctx())[0] = L'\0';
  ctx().InitDefaultPaths();
  EXPECT_STREQ(ctx().InstallDir(), kFolder);
  RemoveTree(kFolder);
}

}  // namespace
