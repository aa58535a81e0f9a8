#include "Paths.h"

namespace tov {

namespace {

bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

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
    if (*p == L'\\' || *p == L'/') name = p + 1;
  return name;
}

}  // namespace tov
