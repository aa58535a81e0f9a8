#pragma once
// PNG decoding for the program's own art, on the inflater the program
// carries for its payload. Plain C++ (no Windows calls).
//
// Decodes what the art is stored as, and the other common plain forms:
// 8 bits per sample in grey, grey with alpha, RGB and RGBA, and palettes of
// 1, 2, 4 or 8 bits with or without alpha (tRNS); not interlaced. Anything
// else (16-bit samples, interlacing, a damaged file) is refused. The result
// is 32-bit BGRA, top row first, colours premultiplied by alpha and rounded
// to the nearest ((c * a + 127) / 255, as the system's image decoders
// round): fully transparent pixels are all zero.
#include <stddef.h>
#include <stdint.h>

namespace tov {

struct PngSize {
  int cx = 0;
  int cy = 0;
};

// The size of the image in `png`; true only for a PNG this decoder takes.
// Zero size on failure.
bool ReadPngSize(const uint8_t* png, size_t size, PngSize& out);

// Decodes `png` into `pixels`, `count` 32-bit pixels (cx * cy of
// ReadPngSize). On failure false, and `pixels` all zero.
bool DecodePng(const uint8_t* png, size_t size, uint32_t* pixels, size_t count);

}  // namespace tov
