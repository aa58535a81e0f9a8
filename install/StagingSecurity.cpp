#include "StagingSecurity.h"

#include <sddl.h>

#include "Format.h"

namespace tov {

namespace {
// Owned by Administrators, never by the user. FILE_GENERIC_READ |
// FILE_GENERIC_EXECUTE (0x1200a9): list, read, run; no write.
constexpr const wchar_t* kStagingSddlFormat =
    L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;%s)";

// This process's token, for queries; empty if it cannot be opened.
CHandle OwnToken() {
  CHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) token.Release();
  return token;
}

}  // namespace

bool IsProcessElevated() {
  CHandle token = OwnToken();
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return token &&
         GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated;
}

bool BuildStagingSddl(const wchar_t* userSid, wchar_t (&sddl)[kStagingSddlUnits]) {
  sddl[0] = L'\0';
  if (!userSid || !*userSid) return false;
  if (FormatW(sddl, kStagingSddlFormat, userSid)) return true;
  sddl[0] = L'\0';
  return false;
}

CLocalMemory MakeStagingSecurity() {
  CHandle token = OwnToken();
  if (!token) return CLocalMemory();
  // TOKEN_USER and the SID that follows it.
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } info;
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, &info, sizeof info, &size))
    return CLocalMemory();
  wchar_t* sidText = nullptr;
  if (!ConvertSidToStringSidW(info.user.User.Sid, &sidText)) return CLocalMemory();
  CLocalMemory sidOwner(sidText);
  wchar_t sddl[kStagingSddlUnits];
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!BuildStagingSddl(sidText, sddl) ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return CLocalMemory();
  return CLocalMemory(descriptor);
}

}  // namespace tov
