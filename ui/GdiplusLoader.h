#pragma once
// PNG decoding through GDI+. GDI+ is not one of the system's known DLLs, so
// it is loaded from the system folder by name (SystemLibrary.h), never from
// beside the program, and only when the skin first needs it. Any thread may
// call these, one at a time: the first call must have returned before
// another thread makes one (the skin's decoding thread is joined first).
#include <windows.h>

#include "Handles.h"

namespace tov {

// Starts GDI+ for the whole process, once; it is never shut down. A start
// that fails is not tried again, and decoding then gives empty bitmaps.
void StartGdiplus();

// Decodes the image resource `id` of type `type` in `module` into a 32-bit
// bitmap with per-pixel alpha, colours premultiplied by alpha, fully
// transparent pixels all zero. Empty when GDI+ cannot be had or the
// resource is missing, empty or not decodable.
CBitmap LoadResourceBitmap(HMODULE module, WORD id, const wchar_t* type);

}  // namespace tov
