#pragma once
// printf-style formatting into fixed UTF-16 buffers (paths live in MAX_PATH
// buffers). The result is always terminated. FormatW reports whether the
// whole text fitted: callers that build paths must not use a cut-off path,
// since it may name some other file.
#include <stddef.h>
#include <wchar.h>

namespace tov {

template <size_t N>
bool FormatW(wchar_t (&buf)[N], const wchar_t* fmt, ...);

}  // namespace tov

#include "Format.inl"
