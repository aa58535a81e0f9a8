#pragma once
// A 32-bit top-down surface for the skin and window tests to draw on and
// read back pixel by pixel.
#include <windows.h>

#include <string>

namespace tovtest {

struct Pixel {
  int b, g, r, a;
  // "R G B", as the pixel tests state colours.
  std::string Rgb() const {
    return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b);
  }
};

// One top-down 32-bit BGRA value.
inline Pixel Split(DWORD v) {
  return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)};
}

// A surface of cx x cy filled with one colour.
class CSurface {
 public:
  CSurface(int cx, int cy, COLORREF fill) : m_cx(cx) {
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    m_bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits),
                             nullptr, 0);
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, m_bmp);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r = {0, 0, cx, cy};
    FillRect(m_dc, &r, b);
    DeleteObject(b);
  }
  ~CSurface() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bmp);
  }
  CSurface(const CSurface&) = delete;
  CSurface& operator=(const CSurface&) = delete;

  HDC Dc() const { return m_dc; }
  Pixel At(int x, int y) const {
    GdiFlush();
    return Split(m_bits[y * m_cx + x]);
  }

 private:
  int m_cx;
  HBITMAP m_bmp;
  DWORD* m_bits = nullptr;
  HDC m_dc;
  HGDIOBJ m_old;
};

// White at alpha `a` (of 255) over channel value `c`.
inline int OverWhite(int c, int a) { return (c * (255 - a) + 255 * a + 127) / 255; }

}  // namespace tovtest
