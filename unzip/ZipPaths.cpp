#include "ZipPaths.h"

#include <wchar.h>

bool ZipJoinPath(wchar_t* buf, size_t cap, const wchar_t* a, const wchar_t* b) {
  size_t la = wcslen(a), lb = wcslen(b);
  if (cap == 0) return false;
  if (la + lb >= cap) {
    buf[0] = L'\0';
    return false;
  }
  wmemcpy(buf, a, la);
  wmemcpy(buf + la, b, lb);
  buf[la + lb] = L'\0';
  return true;
}

namespace {

wchar_t Upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// A component of dots and blanks with two or more dots: ".." itself, or a
// form that Windows' trimming of trailing dots and blanks may turn into it.
bool IsParentLike(const wchar_t* s, size_t n) {
  size_t dots = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == L'.')
      ++dots;
    else if (s[i] != L' ')
      return false;
  }
  return dots >= 2;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before an extension.
bool IsDeviceName(const wchar_t* s, size_t n) {
  size_t base = 0;
  while (base < n && s[base] != L'.') ++base;
  while (base > 0 && s[base - 1] == L' ') --base;
  static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL"};
  if (base == 3) {
    for (const wchar_t* name : kNames)
      if (Upper(s[0]) == name[0] && Upper(s[1]) == name[1] && Upper(s[2]) == name[2]) return true;
  }
  if (base == 4 && s[3] >= L'1' && s[3] <= L'9') {
    wchar_t a = Upper(s[0]), b = Upper(s[1]), c = Upper(s[2]);
    if ((a == L'C' && b == L'O' && c == L'M') || (a == L'L' && b == L'P' && c == L'T')) return true;
  }
  return false;
}

}  // namespace

bool IsContainedEntryName(const wchar_t* name) {
  if (!name || !name[0] || IsZipSeparator(name[0])) return false;
  for (const wchar_t* p = name; *p; ++p)
    if (*p == L':') return false;
  const wchar_t* start = name;
  for (const wchar_t* p = name;; ++p) {
    if (*p == L'\0' || IsZipSeparator(*p)) {
      size_t n = static_cast<size_t>(p - start);
      if (IsParentLike(start, n) || IsDeviceName(start, n)) return false;
      if (*p == L'\0') break;
      start = p + 1;
    }
  }
  return true;
}
