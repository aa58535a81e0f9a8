// Payload staging into a fresh folder under %TEMP%, and its removal.
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <climits>

#include "ContextAccess.h"
#include "InstallProgress.h"
#include "PayloadCheck.h"
#include "Product.h"
#include "Staging.h"
#include "StagingSecurity.h"
#include "EngineCheck.h"
#include "TestUtil.h"

using namespace tovtest;
using tov::CInstallProgress;
using Access = tov::InstallProgressTestAccess;

namespace {

// The DACL of a file or folder as the system reports it, in SDDL.
std::wstring DaclOf(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
    return L"(unreadable)";
  wchar_t* text = nullptr;
  std::wstring dacl = L"(unconvertible)";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    dacl = text;
    LocalFree(text);
  }
  LocalFree(sd);
  return dacl;
}

// Runs first: the context is fresh, staging has not run.
TEST(Staging, StagesIntoAFreshTickFolderAndRemovesIt) {
  auto& ctx = CInstallProgress::GetInstance();
  ASSERT_FALSE(ctx.IsPrepared());

  // Before staging, closing deletes nothing, whatever the folder field says.
  const std::wstring decoy = TempPath() + L"decoy";
  ASSERT_TRUE(CreateDirectoryW(decoy.c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(decoy + L"\\keep.txt", "keep"));
  wcscpy(Access::TempDir(ctx), decoy.c_str());
  ctx.RemoveTempFiles();
  EXPECT_TRUE(Exists(decoy + L"\\keep.txt"));
  RemoveTree(decoy);

  DWORD before = GetTickCount();
  EXPECT_TRUE(ctx.PrepareFiles());
  DWORD after = GetTickCount();
  EXPECT_TRUE(ctx.IsPrepared());

  // The folder is the tick count, directly under %TEMP%.
  const std::wstring temp = TempPath();
  const std::wstring dir = ctx.TempDir();
  ASSERT_EQ(dir.compare(0, temp.size(), temp), 0) << dir.c_str();
  const std::wstring name = dir.substr(temp.size());
  ASSERT_FALSE(name.empty());
  ASSERT_EQ(name.find_first_not_of(L"-0123456789"), std::wstring::npos);
  DWORD tick = static_cast<DWORD>(std::stol(name));
  EXPECT_LE(tick - before, after - before);

  // Unpacked straight from the installer's own resource: nothing but the
  // unpacked folder is written.
  EXPECT_EQ(ListFolder(dir), (std::vector<std::wstring>{L"tovbox"}));
  // Elevated (as the installer asks to be, and as Wine runs everything),
  // the folder is not the temporary folder's usual one: Everyone gets
  // nothing. Wine keeps a descriptor as Unix mode bits and reports one made
  // up from them; it does not pass the entries on to what is made inside
  // (their bits are the usual ones), but the folder's own bits already keep
  // everyone else out of them. Windows reports ours, inherited inside.
  ASSERT_TRUE(tov::IsProcessElevated()) << "expected an elevated test process";
  EXPECT_EQ(DaclOf(dir).find(L";;;WD)"), std::wstring::npos) << DaclOf(dir).c_str();
  EXPECT_EQ(std::wstring(ctx.UnpackDir()), dir + L"\\tovbox");
  EXPECT_EQ(ListFolder(ctx.UnpackDir()),
            (std::vector<std::wstring>{L"UnInst.exe", L"tovelin.exe"}));
  for (const wchar_t* exe : {L"\\tovelin.exe", L"\\UnInst.exe"}) {
    std::wstring path = std::wstring(ctx.UnpackDir()) + exe;
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "MZ") << exe;
    EXPECT_TRUE(tov::MatchesPayloadEntry(path.c_str(), exe + 1)) << exe;
    // Unpacked from an archive made on Windows: read-only.
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) << exe;
  }

  ctx.RemoveTempFiles();
  EXPECT_FALSE(Exists(dir));
}

// A folder left by an earlier run under the same tick name is never reused,
// so its read-only leftovers can never be installed as this run's programs.
TEST(Staging, StaleFoldersOfTheSameNameAreSkipped) {
  const std::wstring temp = TempPath();
  auto stale = [&](int n) {
    std::wstring d = temp + std::to_wstring(n);
    CreateDirectoryW(d.c_str(), nullptr);
    CreateDirectoryW((d + L"\\tovbox").c_str(), nullptr);
    WriteBytes(d + L"\\tovbox\\tovelin.exe", "stale");
    SetFileAttributesW((d + L"\\tovbox\\tovelin.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    return d;
  };
  const std::wstring d1 = stale(1000);
  ASSERT_TRUE(WriteBytes(temp + L"1001", "a file of that name"));

  wchar_t out[MAX_PATH];
  ASSERT_TRUE(tov::CreateFreshNumberedFolder(temp.c_str(), 1000, out));
  EXPECT_EQ(std::wstring(out), temp + L"1002");
  EXPECT_TRUE(ListFolder(out).empty());

  // Counting past INT_MAX goes on with negative names, as the tick count does.
  const std::wstring top = stale(INT_MAX);
  ASSERT_TRUE(tov::CreateFreshNumberedFolder(temp.c_str(), INT_MAX, out));
  EXPECT_EQ(std::wstring(out), temp + L"-2147483648");
  RemoveTree(out);

  // Staging itself: with every name of the next moments taken, it still
  // unpacks into a folder of its own.
  std::vector<std::wstring> taken;
  int now = static_cast<int>(GetTickCount());
  for (int i = 0; i < 300; ++i) taken.push_back(stale(now + i));
  auto& ctx = CInstallProgress::GetInstance();
  ctx.PrepareFiles();
  std::wstring dir = ctx.TempDir();
  EXPECT_EQ(std::find(taken.begin(), taken.end(), dir), taken.end()) << dir.c_str();
  EXPECT_EQ(ReadBytes(std::wstring(ctx.UnpackDir()) + L"\\tovelin.exe").substr(0, 2), "MZ");
  ctx.RemoveTempFiles();

  for (const auto& d : taken) RemoveTree(d);
  RemoveTree(d1);
  RemoveTree(top);
  RemoveTree(temp + L"1001");
  RemoveTree(temp + L"1002");
}

// Without a usable temporary folder nothing is staged, and the folder fields
// stay empty (closing then removes nothing: an empty name is never deleted,
// since "\*.*" would list the drive root).
TEST(Staging, NoTemporaryFolderStagesNothingAndRemovesNothing) {
  const std::wstring missing = L"C:\\no such temp\\deeper";
  wchar_t oldTmp[MAX_PATH] = L"", oldTemp[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
  GetEnvironmentVariableW(L"TEMP", oldTemp, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", missing.c_str());
  SetEnvironmentVariableW(L"TEMP", missing.c_str());

  auto& ctx = CInstallProgress::GetInstance();
  Access::TempDir(ctx)[0] = Access::UnpackDir(ctx)[0] = L'\0';
  EXPECT_FALSE(ctx.PrepareFiles());
  EXPECT_TRUE(ctx.IsPrepared());
  EXPECT_STREQ(ctx.TempDir(), L"");
  EXPECT_STREQ(ctx.UnpackDir(), L"");
  EXPECT_FALSE(Exists(missing));

  SetEnvironmentVariableW(L"TMP", oldTmp);
  SetEnvironmentVariableW(L"TEMP", oldTemp);
}

}  // namespace

namespace {

// The staging folder's descriptor for an elevated run: what it says, and
// what it allows a process of the same user that is not elevated (the
// user's token with Administrators for deny only, as UAC's filtered token).
TEST(StagingSecurity, OnlyAdministratorsWriteTheUserReads) {
  wchar_t sddl[tov::kStagingSddlUnits];
  ASSERT_TRUE(tov::BuildStagingSddl(L"S-1-5-21-1-2-3-1001", sddl));
  EXPECT_STREQ(sddl,
               L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)"
               L"(A;OICI;0x1200a9;;;S-1-5-21-1-2-3-1001)");
  EXPECT_FALSE(tov::BuildStagingSddl(L"", sddl));
  const std::wstring tooLong(tov::kStagingSddlUnits, L'1');
  EXPECT_FALSE(tov::BuildStagingSddl(tooLong.c_str(), sddl));
  EXPECT_STREQ(sddl, L"");

  tov::CLocalMemory descriptor = tov::MakeStagingSecurity();
  ASSERT_TRUE(descriptor);
  HANDLE process = nullptr, restricted = nullptr, impersonation = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process));
  BYTE adminSid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof adminSid;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, adminSid, &sidSize));
  SID_AND_ATTRIBUTES disable = {adminSid, 0};
  ASSERT_TRUE(CreateRestrictedToken(process, 0, 1, &disable, 0, nullptr, 0, nullptr, &restricted));
  ASSERT_TRUE(DuplicateToken(restricted, SecurityImpersonation, &impersonation));
  HANDLE admin = nullptr;
  ASSERT_TRUE(DuplicateToken(process, SecurityImpersonation, &admin));

  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  struct Case {
    const char* what;
    HANDLE token;
    DWORD access;
    bool granted;
  } cases[] = {
      {"user: list", impersonation, FILE_LIST_DIRECTORY, true},
      {"user: read", impersonation, FILE_GENERIC_READ, true},
      {"user: add a file", impersonation, FILE_ADD_FILE, false},
      {"user: add a folder", impersonation, FILE_ADD_SUBDIRECTORY, false},
      {"user: delete a child", impersonation, FILE_DELETE_CHILD, false},
      {"user: change the entries", impersonation, WRITE_DAC, false},
      {"user: take ownership", impersonation, WRITE_OWNER, false},
      // The control: the elevated token itself may write.
      {"administrator: add a file", admin, FILE_ADD_FILE, true},
      {"administrator: delete a child", admin, FILE_DELETE_CHILD, true},
  };
  for (const Case& c : cases) {
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges, granted = 0;
    BOOL status = FALSE;
    ASSERT_TRUE(AccessCheck(descriptor.Get(), c.token, c.access, &mapping, &privileges,
                            &privilegesSize, &granted, &status))
        << c.what << ": error " << GetLastError();
    EXPECT_EQ(status != FALSE, c.granted) << c.what;
  }
  CloseHandle(admin);
  CloseHandle(impersonation);
  CloseHandle(restricted);
  CloseHandle(process);
}

}  // namespace
