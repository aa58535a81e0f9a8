// The PNG decoder on files made here: every colour type and palette depth it
// takes, every row filter, IDAT split over chunks, and the files it refuses.
// (The skin's own art is decoded in SkinTest.)
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "PngDecode.h"

using namespace tov;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v most significant byte first, as PNG stores lengths, sizes and CRCs; 0x01020304 becomes
// 01 02 03 04.
void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Writes length, four-byte type, body and CRC-32. The CRC covers the type and body but not the
// length, which is why type and body are joined in typed first.
void Chunk(Bytes& png, const char* type, const Bytes& body) {
  Put32(png, static_cast<uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Put32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A PNG of `rows` (each with its filter byte first), the compressed data
// split into `idats` chunks.
struct PngLayout {
  // colour is the PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA); depth is
  // bits per sample or per palette index.
  uint32_t cx, cy;
  int depth, colour;
  // rows are compressed exactly as given, so each row must already carry its filter byte; an empty
  // palette or trns leaves that chunk out of the file.
  Bytes rows = {}, palette = {}, trns = {};
  int idats = 1;
  // Written as the IHDR interlace byte; 1 asks for Adam7.
  int interlace = 0;
};

Bytes MakePng(const PngLayout& s) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, s.cx);
  Put32(ihdr, s.cy);
  // Compression and filter method are both written as 0, the only ones PNG defines.
  ihdr.insert(ihdr.end(), {uint8_t(s.depth), uint8_t(s.colour), 0, 0, uint8_t(s.interlace)});
  Chunk(png, "IHDR", ihdr);
  if (!s.palette.empty()) Chunk(png, "PLTE", s.palette);
  if (!s.trns.empty()) Chunk(png, "tRNS", s.trns);
  // compressBound gives the worst case; compress then sets n to the real size, and z is cut to it.
  uLongf n = compressBound(static_cast<uLong>(s.rows.size()));
  Bytes z(n);
  compress(z.data(), &n, s.rows.data(), static_cast<uLong>(s.rows.size()));
  z.resize(n);
  // Rounds up so idats chunks cover all of z: 25 bytes over 3 gives parts of 9, 9 and 7. With very
  // little data fewer chunks come out: 4 bytes over 3 give part 2 and only two chunks.
  size_t part = (z.size() + s.idats - 1) / s.idats;
  for (size_t at = 0; at < z.size(); at += part)
    Chunk(png, "IDAT", Bytes(z.begin() + at, z.begin() + std::min(z.size(), at + part)));
  Chunk(png, "IEND", {});
  return png;
}

// ok is true only if both the size read and the decode succeed. The buffer is filled with a marker
// so any pixel the decoder leaves alone shows up in the comparison.
std::vector<uint32_t> Decode(const Bytes& png, bool& ok) {
  PngSize size;
  ok = ReadPngSize(png.data(), png.size(), size);
  // When the size read fails, size stays 0 x 0 and one extra element keeps the buffer from being
  // empty.
  std::vector<uint32_t> px(static_cast<size_t>(size.cx) * size.cy + (ok ? 0 : 1), 0xDEADBEEF);
  ok = DecodePng(png.data(), png.size(), px.data(), px.size()) && ok;
  return px;
}

TEST(PngDecode, EveryColourTypeAndPaletteDepth) {
  // Expected values are BGRA, premultiplied and rounded to the nearest.
  struct Case {
    const char* what;
    PngLayout layout;
    std::vector<uint32_t> want;
  } cases[] = {
      {"grey", {2, 1, 8, 0, {0, 0x00, 0x80}}, {0xFF000000, 0xFF808080}},
      {"RGB", {2, 1, 8, 2, {0, 10, 20, 30, 200, 100, 50}}, {0xFF0A141E, 0xFFC86432}},
      {"grey and alpha", {2, 1, 8, 4, {0, 255, 128, 200, 0}}, {0x80808080, 0}},
      {"RGBA", {2, 1, 8, 6, {0, 255, 0, 0, 128, 10, 20, 30, 255}}, {0x80800000, 0xFF0A141E}},
      {"palette 8 with alpha",
       {3, 1, 8, 3, {0, 2, 0, 1}, {255, 255, 255, 91, 111, 210, 0, 0, 0}, {89, 255, 0}},
       {0, 0x59595959, 0xFF5B6FD2}},
      {"palette 4, odd width",
       {3, 1, 4, 3, {0, 0x10, 0x20}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
       {0xFF040506, 0xFF010203, 0xFF070809}},
      {"palette 2", {5, 1, 2, 3, {0, 0x1B, 0x00}, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
       {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000}},
      {"palette 1, rows padded",
       {9, 2, 1, 3, {0, 0xAA, 0x80, 0, 0x55, 0x00}, {0, 0, 0, 255, 255, 255}},
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF,
        0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
        0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}},
  };
  // Palette cases: tRNS 89, 255, 0 gives index 0 (white) the value 0x59 in every channel. Indices
  // are packed from the high bits, so 0x1B at depth 2 gives 0, 1, 2, 3, and the unused low bits
  // that end a row are padding.
  for (auto& c : cases) {
    bool ok = false;
    auto px = Decode(MakePng(c.layout), ok);
    EXPECT_TRUE(ok) << c.what;
    EXPECT_EQ(px, c.want) << c.what;
  }
}

TEST(PngDecode, EveryRowFilterOverChunks) {
  // One picture, 3 x 3 RGB, stored with each filter in turn on its rows,
  // the data split over three IDAT chunks: all decode to the same pixels.
  const uint8_t rgb[3][9] = {{10, 20, 30, 40, 50, 60, 250, 5, 7},
                             {1, 200, 3, 90, 80, 70, 128, 128, 128},
                             {255, 0, 255, 0, 255, 0, 33, 66, 99}};
  std::vector<uint32_t> want;
  for (auto& r : rgb)
    for (int x = 0; x < 3; ++x)
      want.push_back(0xFF000000u | r[x * 3] << 16 | r[x * 3 + 1] << 8 | r[x * 3 + 2]);
  // The PNG Paeth predictor: the neighbour nearest to a + b - c, preferring a, then b, then c on
  // ties.
  auto paeth = [](int a, int b, int c) {
    int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  };
  for (int filter = 0; filter <= 4; ++filter) {
    PngLayout s{3, 3, 8, 2, {}};
    s.idats = 3;
    for (int y = 0; y < 3; ++y) {
      s.rows.push_back(static_cast<uint8_t>(filter));
      for (int i = 0; i < 9; ++i) {
        // a is the same channel one pixel to the left (3 bytes back), b the one above, c the one
        // up and to the left; each is 0 past the top or left edge.
        int a = i >= 3 ? rgb[y][i - 3] : 0, b = y ? rgb[y - 1][i] : 0;
        int c = i >= 3 && y ? rgb[y - 1][i - 3] : 0;
        // Indexed by filter type: none, sub, up, average (rounded down), Paeth.
        int pred[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
        // The cast wraps the difference mod 256: row 1 under filter up stores 1 - 10 as 247.
        s.rows.push_back(static_cast<uint8_t>(rgb[y][i] - pred[filter]));
      }
    }
    bool ok = false;
    EXPECT_EQ(Decode(MakePng(s), ok), want) << "filter " << filter;
    EXPECT_TRUE(ok) << "filter " << filter;
  }
}

// When ReadPngSize fails, DecodePng must fail too and still zero the pixels it was given.
TEST(PngDecode, RefusesWhatItDoesNotTakeAndLeavesZeros) {
  const PngLayout good{2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}};
  Bytes truncated = MakePng(good);
  // IEND takes the last 12 bytes, so the other 8 come off the IDAT: its CRC and 4 bytes of data.
  truncated.resize(truncated.size() - 20);  // into the IDAT
  // 5 is past the five filter types, 0 to 4.
  Bytes badFilter = MakePng(PngLayout{2, 1, 8, 2, {5, 1, 2, 3, 4, 5, 6}});
  // The header says two rows, but the data holds one row of 7 bytes.
  Bytes shortData = MakePng(PngLayout{2, 2, 8, 2, {0, 1, 2, 3, 4, 5, 6}});
  Bytes noPalette = MakePng(PngLayout{1, 1, 8, 3, {0, 0}});
  Bytes notPng = MakePng(good);
  notPng[1] = 'Q';
  struct Case {
    const char* what;
    Bytes png;
    bool sizeKnown;
  } cases[] = {
      {"16-bit samples", MakePng(PngLayout{1, 1, 16, 2, Bytes(7)}), false},
      {"interlaced", MakePng(PngLayout{1, 1, 8, 2, {0, 1, 2, 3}, {}, {}, 1, 1}), false},
      {"palette of 8 bits at depth 3", MakePng(PngLayout{1, 1, 3, 3, {0, 0}}), false},
      {"not a PNG", notPng, false},
      {"cut short", truncated, true},
      {"unknown filter", badFilter, true},
      {"fewer rows than the header says", shortData, true},
      {"palette image without a palette", noPalette, true},
  };
  for (auto& c : cases) {
    PngSize size;
    EXPECT_EQ(ReadPngSize(c.png.data(), c.png.size(), size), c.sizeKnown) << c.what;
    if (!c.sizeKnown) {
      EXPECT_EQ(size.cx, 0) << c.what;
    }
    std::vector<uint32_t> px(4, 0xDEADBEEF);
    // Known sizes here are 2 x 1, 2 x 2 and 1 x 1, all within the 4 elements of px; unknown ones
    // are given all 4.
    size_t count = c.sizeKnown ? static_cast<size_t>(size.cx) * size.cy : 4;
    EXPECT_FALSE(DecodePng(c.png.data(), c.png.size(), px.data(), count)) << c.what;
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(px[i], 0u) << c.what;
  }
}

}  // namespace
