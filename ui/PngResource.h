#pragma once
// The program's PNG resources as bitmaps, decoded by PngDecode.h.
#include <windows.h>

#include "Handles.h"

namespace tov {

// Decodes the PNG resource `id` of type `type` in `module` into a top-down
// 32-bit DIB section with per-pixel alpha, colours premultiplied by alpha,
// fully transparent pixels all zero. Empty when the resource is missing or
// not a PNG that PngDecode.h takes.
CBitmap LoadPngResource(HMODULE module, WORD id, const wchar_t* type);

}  // namespace tov
