#include <stdarg.h>

namespace tov {

bool VFormatW(wchar_t* buf, size_t cap, const wchar_t* fmt, va_list args);

template <size_t N>
bool FormatW(wchar_t (&buf)[N], const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  bool ok = VFormatW(buf, N, fmt, args);
  va_end(args);
  return ok;
}

}  // namespace tov
