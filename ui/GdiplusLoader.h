#pragma once
// PNG decoding through GDI+, which is bound at run time from the system
// folder (see SystemLibrary.h): GDI+ is not one of the system's known DLLs.
#include <windows.h>

namespace tov {

// Starts GDI+ for the whole process, once; it is never shut down.
void StartGdiplus();

// Decodes the image resource `id` of type `type` in `module` into a 32-bit
// bitmap with per-pixel alpha, colours premultiplied by alpha, fully
// transparent pixels all zero. The caller owns the result; null when the
// resource is missing, empty or not decodable.
HBITMAP LoadResourceBitmap(HMODULE module, WORD id, const wchar_t* type);

}  // namespace tov
