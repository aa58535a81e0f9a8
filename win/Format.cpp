#include "Format.h"

#include <stdio.h>

namespace tov {

bool VFormatW(wchar_t* buf, size_t cap, const wchar_t* fmt, va_list args) {
  if (cap == 0) return false;
  // msvcrt's _vsnwprintf returns -1 when the text does not fit (and then may
  // leave the buffer unterminated), the count of characters written otherwise.
  int n = _vsnwprintf(buf, cap, fmt, args);
  if (n < 0 || static_cast<size_t>(n) >= cap) {
    buf[cap - 1] = L'\0';
    return false;
  }
  return true;
}

}  // namespace tov
