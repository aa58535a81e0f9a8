#include "PngDecode.h"

#include <string.h>

#include <memory>
#include <new>

#include "Inflater.h"

namespace tov {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kMaxSide = 1 << 14;  // far above any art; keeps sizes in range

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool IsType(const uint8_t* chunk, const char* type) { return memcmp(chunk + 4, type, 4) == 0; }

// The header's facts, and where the chunks after it start.
struct Header {
  int cx = 0, cy = 0;
  int depth = 0, colour = 0;
  int channels = 0;   // samples per pixel (a palette index is one)
  size_t rowBytes = 0;  // without the filter byte
  size_t pixelBytes = 0;  // the filters' distance: bytes per pixel, at least 1
};

bool ReadHeader(const uint8_t* png, size_t size, Header& h) {
  h = Header();
  if (size < 8 + 25 || memcmp(png, kSignature, 8) != 0) return false;
  const uint8_t* c = png + 8;
  if (Be32(c) != 13 || !IsType(c, "IHDR")) return false;
  const uint8_t* d = c + 8;
  uint32_t cx = Be32(d), cy = Be32(d + 4);
  int depth = d[8], colour = d[9];
  // Compression, filter method and interlacing: only the plain kinds.
  if (d[10] != 0 || d[11] != 0 || d[12] != 0) return false;
  if (cx == 0 || cy == 0 || cx > kMaxSide || cy > kMaxSide) return false;
  int channels;
  switch (colour) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey and alpha
    case 6: channels = 4; break;  // RGBA
    default: return false;
  }
  bool depthOk = depth == 8 || (colour == 3 && (depth == 1 || depth == 2 || depth == 4));
  if (!depthOk) return false;
  Header r;
  r.cx = static_cast<int>(cx);
  r.cy = static_cast<int>(cy);
  r.depth = depth;
  r.colour = colour;
  r.channels = channels;
  r.rowBytes = (static_cast<size_t>(cx) * channels * depth + 7) / 8;
  r.pixelBytes = depth == 8 ? channels : 1;
  h = r;
  return true;
}

uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes row filter `filter` on `row` in place; `prior` is the row above,
// already restored (zeros for the first row).
bool Unfilter(int filter, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + prior[i]) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int upLeft = i >= bpp ? prior[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Paeth(left, prior[i], upLeft));
      }
      return true;
    default: return false;
  }
}

uint32_t Premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (a << 24) | ((r * a + 127) / 255 << 16) | ((g * a + 127) / 255 << 8) | (b * a + 127) / 255;
}

// The chunks after the header, walked as the inflater asks for data: PLTE
// and tRNS are read on the way, each IDAT's body is handed over, IEND ends
// the data. A chunk that runs past the file, or a bad PLTE or tRNS, is a
// failed read.
struct ChunkWalk {
  const uint8_t* png;
  size_t size;
  size_t at;  // the next chunk
  int colour;
  uint8_t rgb[256 * 3];
  uint8_t alpha[256];
  size_t colours;

  bool Next(const uint8_t** data, size_t* length) {
    *length = 0;
    for (;;) {
      if (size - at < 12) return false;
      const uint8_t* c = png + at;
      size_t len = Be32(c);
      if (len > size - at - 12) return false;
      const uint8_t* body = c + 8;
      at += 12 + len;
      if (IsType(c, "PLTE")) {
        colours = len / 3;
        if (len % 3 != 0 || colours > 256) return false;
        memcpy(rgb, body, len);
      } else if (IsType(c, "tRNS") && colour == 3) {
        if (len > 256) return false;
        memcpy(alpha, body, len);
      } else if (IsType(c, "IDAT") && len > 0) {
        *data = body;
        *length = len;
        return true;
      } else if (IsType(c, "IEND")) {
        return true;
      }
    }
  }

  static bool Pull(void* walk, const uint8_t** data, size_t* length) {
    return static_cast<ChunkWalk*>(walk)->Next(data, length);
  }
};

// Inflates the IDAT chunks that follow the header into `raw` (`rawSize`
// bytes exactly: a stream that ends short of it or goes on past it fails)
// and reads PLTE and tRNS into `palette` (premultiplied).
bool ReadChunks(const uint8_t* png, size_t size, const Header& h, uint8_t* raw, size_t rawSize,
                uint32_t* palette) {
  std::unique_ptr<ChunkWalk> walk(new (std::nothrow) ChunkWalk{png, size, 8 + 25, h.colour, {}, {}, 0});
  std::unique_ptr<CInflater> inflater(
      walk ? new (std::nothrow) CInflater(CInflater::Format::kZlib, &ChunkWalk::Pull, walk.get())
           : nullptr);
  if (!inflater) return false;
  memset(walk->alpha, 255, sizeof walk->alpha);
  size_t produced = 0;
  bool ok = inflater->Inflate(raw, rawSize, &produced) == kInflateEnded && produced == rawSize &&
            (h.colour != 3 || walk->colours > 0);
  for (size_t i = 0; i < 256; ++i)
    palette[i] = i < walk->colours ? Premultiplied(walk->rgb[i * 3], walk->rgb[i * 3 + 1],
                                                   walk->rgb[i * 3 + 2], walk->alpha[i])
                                   : 0;
  return ok;
}

}  // namespace

bool ReadPngSize(const uint8_t* png, size_t size, PngSize& out) {
  Header h;
  bool ok = png && ReadHeader(png, size, h);
  out.cx = h.cx;
  out.cy = h.cy;
  return ok;
}

bool DecodePng(const uint8_t* png, size_t size, uint32_t* pixels, size_t count) {
  Header h;
  if (!pixels) return false;
  memset(pixels, 0, count * sizeof *pixels);
  if (!png || !ReadHeader(png, size, h) || count != static_cast<size_t>(h.cx) * h.cy)
    return false;
  const size_t stride = h.rowBytes + 1;
  const size_t rawSize = stride * h.cy;
  std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawSize]);
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[h.rowBytes]());
  uint32_t palette[256];
  if (!raw || !zeros || !ReadChunks(png, size, h, raw.get(), rawSize, palette)) return false;

  const uint8_t* prior = zeros.get();
  for (int y = 0; y < h.cy; ++y) {
    uint8_t* row = raw.get() + y * stride;
    uint8_t* samples = row + 1;
    if (!Unfilter(row[0], samples, prior, h.rowBytes, h.pixelBytes)) {
      memset(pixels, 0, count * sizeof *pixels);
      return false;
    }
    prior = samples;
    uint32_t* out = pixels + static_cast<size_t>(y) * h.cx;
    for (int x = 0; x < h.cx; ++x) {
      const uint8_t* s = samples + static_cast<size_t>(x) * h.channels;
      switch (h.colour) {
        case 0: out[x] = Premultiplied(s[0], s[0], s[0], 255); break;
        case 2: out[x] = Premultiplied(s[0], s[1], s[2], 255); break;
        case 4: out[x] = Premultiplied(s[0], s[0], s[0], s[1]); break;
        case 6: out[x] = Premultiplied(s[0], s[1], s[2], s[3]); break;
        default: {  // palette: indices packed from the high bits down
          int perByte = 8 / h.depth;
          int shift = 8 - h.depth * (x % perByte + 1);
          int index = (samples[x / perByte] >> shift) & ((1 << h.depth) - 1);
          out[x] = palette[index];
        }
      }
    }
  }
  return true;
}

}  // namespace tov
