#include "StagingSecurity.h"

#include <sddl.h>
#include <stdio.h>

namespace tov {

namespace {
// Owned by Administrators, never by the user. FILE_GENERIC_READ |
// FILE_GENERIC_EXECUTE (0x1200a9): list, read, run; no write.
constexpr const wchar_t* kStagingSddlFormat =
    L"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;OW)(A;OICI;0x1200a9;;;%s)";
}  // namespace

bool IsProcessElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  CHandle owner(token);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
         elevation.TokenIsElevated;
}

bool BuildStagingSddl(const wchar_t* userSid, wchar_t* sddl, size_t capacity) {
  if (!userSid || !*userSid || capacity == 0) return false;
  int n = _snwprintf(sddl, capacity, kStagingSddlFormat, userSid);
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    sddl[0] = L'\0';
    return false;
  }
  return true;
}

CLocalMemory MakeStagingSecurity() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return CLocalMemory();
  CHandle owner(token);
  // TOKEN_USER and the SID that follows it.
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } info;
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, &info, sizeof info, &size)) return CLocalMemory();
  wchar_t* sidText = nullptr;
  if (!ConvertSidToStringSidW(info.user.User.Sid, &sidText)) return CLocalMemory();
  CLocalMemory sidOwner(sidText);
  wchar_t sddl[512];
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!BuildStagingSddl(sidText, sddl, 512) ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return CLocalMemory();
  return CLocalMemory(descriptor);
}

}  // namespace tov
