#include "PathRules.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "Format.h"

namespace tov {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Skips one path component; returns where it ends (at a separator or the end).
const wchar_t* SkipComponent(const wchar_t* p) {
  while (*p && !IsSeparator(*p)) ++p;
  return p;
}

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool IsFullPath(const wchar_t* path) {
  if (!path) return false;
  const wchar_t* rest = nullptr;
  if (((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && IsSeparator(path[2])) {
    rest = path + 3;
  } else if (IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\..., never the device forms \\?\ and \\.\ .
    const wchar_t* server = path + 2;
    const wchar_t* end = SkipComponent(server);
    if (end == server || !*end || (end - server == 1 && (*server == L'?' || *server == L'.')))
      return false;
    const wchar_t* share = end + 1;
    end = SkipComponent(share);
    if (end == share || !*end) return false;
    rest = end + 1;
  } else {
    return false;
  }
  return *rest && !IsSeparator(*rest);
}

bool JoinPath(wchar_t (&out)[MAX_PATH], const wchar_t* folder, const wchar_t* name) {
  if (IsFullPath(folder) && name && *name && FormatW(out, L"%s\\%s", folder, name)) return true;
  out[0] = L'\0';
  return false;
}

bool GetShellFolder(int csidl, wchar_t (&out)[MAX_PATH]) {
  out[0] = L'\0';
  if (SHGetSpecialFolderPathW(nullptr, out, csidl, FALSE) && IsFullPath(out)) return true;
  out[0] = L'\0';
  return false;
}

bool ReadMachineString(const wchar_t* key, const wchar_t* name, wchar_t (&value)[MAX_PATH]) {
  // One unit more than the result can hold, so that the longest text with
  // its terminator fits, and so does one unit too many without it.
  wchar_t text[MAX_PATH + 1];
  DWORD type = 0;
  DWORD size = sizeof text - sizeof text[0];  // room for the terminator added below
  value[0] = L'\0';
  if (SHGetValueW(HKEY_LOCAL_MACHINE, key, name, &type, text, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  text[size / sizeof text[0]] = L'\0';
  if (FormatW(value, L"%s", text)) return true;
  value[0] = L'\0';  // longer than a path can be
  return false;
}

bool SamePath(const wchar_t* a, const wchar_t* b) {
  if (!a || !b || !*a || !*b) return false;
  if (EqualNoCase(a, b)) return true;
  // Long forms exist only for paths that exist; a cut-off result is unusable.
  wchar_t longA[MAX_PATH], longB[MAX_PATH];
  DWORD na = GetLongPathNameW(a, longA, MAX_PATH);
  DWORD nb = GetLongPathNameW(b, longB, MAX_PATH);
  if (na == 0 || na >= MAX_PATH || nb == 0 || nb >= MAX_PATH) return false;
  return EqualNoCase(longA, longB);
}

const wchar_t* FileNameOf(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  return name;
}

}  // namespace tov
