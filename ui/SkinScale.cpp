/*
 * Resamples frame strips by area averaging. The source is read once into bytes; each frame is
 * resampled along every row into a float buffer, then down every column. The result is written as
 * premultiplied bytes into a new DIB section. TopDown32 gives the layout for both the read and the
 * write.
 */
#include "SkinScale.h"

#include "Handles.h"

namespace tov {

BITMAPINFO TopDown32(int cx, int cy) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = -cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

namespace {

// Averages `n` source samples (4 channels, `stride` floats apart) onto `m`
// target samples: target i covers source [i * n / m, (i + 1) * n / m).
void Resample1D(const float* src, int n, int srcStride, float* dst, int m, int dstStride) {
  // For n = 6 and m = 4, the step is 1.5. Target 1 covers [1.5, 3): source 1 weighs 0.5 and source
  // 2 weighs 1. The sum is then divided by 1.5.
  const float step = static_cast<float>(n) / static_cast<float>(m);
  for (int i = 0; i < m; ++i) {
    float from = i * step, to = (i + 1) * step;
    int first = static_cast<int>(from);
    float sum[4] = {0, 0, 0, 0};
    // j < n keeps the read inside the source even if float rounding puts the last interval's end a
    // little past n.
    for (int j = first; j < n && j < to; ++j) {
      float lo = j > from ? static_cast<float>(j) : from;
      float hi = j + 1 < to ? static_cast<float>(j + 1) : to;
      float w = hi - lo;
      for (int c = 0; c < 4; ++c) sum[c] += w * src[j * srcStride + c];
    }
    for (int c = 0; c < 4; ++c) dst[i * dstStride + c] = sum[c] / step;
  }
}

BYTE ToByte(float v, float max) {
  // Adding 0.5 makes the truncation round to nearest: 127.6 becomes 128.
  v += 0.5f;
  if (v < 0) return 0;
  if (v > max) return static_cast<BYTE>(max);
  return static_cast<BYTE>(v);
}

}  // namespace

CBitmap ResampleStrip(HBITMAP source, int frames, int cx, int cy) {
  BITMAP bm = {};
  // The width must split evenly: a 488-wide strip of 4 frames gives 122-wide frames.
  if (frames < 1 || cx < 1 || cy < 1 || !GetObjectW(source, sizeof bm, &bm) ||
      bm.bmWidth % frames != 0)
    return CBitmap();
  const int sw = bm.bmWidth / frames, sh = bm.bmHeight, w = bm.bmWidth;
  CHeapBlock<BYTE> in(static_cast<size_t>(w) * sh * 4);
  CHeapBlock<float> row(static_cast<size_t>(sw) * 4);
  CHeapBlock<float> across(static_cast<size_t>(cx) * sh * 4);  // one frame, rows done
  CHeapBlock<float> column(static_cast<size_t>(cy) * 4);
  if (!in.Get() || !row.Get() || !across.Get() || !column.Get()) return CBitmap();
  BITMAPINFO bi = TopDown32(w, sh);
  // The screen DC is released at the end of this statement. Fewer rows than sh counts as a failed
  // read.
  bool read = GetDIBits(CScreenDC(GetDC(nullptr)).Get(), source, 0, sh, in.Get(), &bi,
                        DIB_RGB_COLORS) == sh;
  if (!read) return CBitmap();

  BITMAPINFO outInfo = TopDown32(cx * frames, cy);
  void* bits = nullptr;
  CBitmap out(CreateDIBSection(nullptr, &outInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!out) return out;
  BYTE* dst = static_cast<BYTE*>(bits);
  for (int f = 0; f < frames; ++f) {
    for (int y = 0; y < sh; ++y) {
      // Frame f of row y starts f * sw pixels into that source row.
      const BYTE* p = in.Get() + (static_cast<size_t>(y) * w + f * sw) * 4;
      for (int i = 0; i < sw * 4; ++i) row.Get()[i] = p[i];
      Resample1D(row.Get(), sw, 4, across.Get() + static_cast<size_t>(y) * cx * 4, cx, 4);
    }
    for (int x = 0; x < cx; ++x) {
      // Reads column x of every row in across, cx * 4 floats apart.
      Resample1D(across.Get() + x * 4, sh, cx * 4, column.Get(), cy, 4);
      for (int y = 0; y < cy; ++y) {
        // Frame f occupies columns f * cx to f * cx + cx - 1 of an output row cx * frames pixels
        // wide.
        BYTE* q = dst + (static_cast<size_t>(y) * cx * frames + f * cx + x) * 4;
        const float* v = column.Get() + y * 4;
        q[3] = ToByte(v[3], 255);
        // Premultiplied: no colour above its alpha, whatever the rounding.
        for (int c = 0; c < 3; ++c) q[c] = ToByte(v[c], q[3]);
      }
    }
  }
  return out;
}

}  // namespace tov
