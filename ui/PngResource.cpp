/*
 * Finds and locks the PNG resource, reads its size, makes a top-down 32-bit DIB section of exactly
 * that size, and decodes straight into its bits.
 */
#include "PngResource.h"

#include "PngDecode.h"
#include "SkinScale.h"

namespace tov {

CBitmap LoadPngResource(HMODULE module, WORD id, const wchar_t* type) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  // A missing or empty resource gives size 0, so nothing more is loaded.
  DWORD size = res ? SizeofResource(module, res) : 0;
  HGLOBAL loaded = size ? LoadResource(module, res) : nullptr;
  const auto* png = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  PngSize image;
  if (!png || !ReadPngSize(png, size, image)) return CBitmap();
  BITMAPINFO bi = TopDown32(image.cx, image.cy);
  void* bits = nullptr;
  CBitmap bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  // This is the cx * cy count DecodePng checks against the header.
  size_t count = static_cast<size_t>(image.cx) * image.cy;
  if (!bitmap || !DecodePng(png, size, static_cast<uint32_t*>(bits), count)) return CBitmap();
  return bitmap;
}

}  // namespace tov
