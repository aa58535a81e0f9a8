#include "ContrastLook.h"

#include <commctrl.h>

#include "Dpi.h"
#include "SkinScale.h"  // TopDown32

namespace tov {

namespace {

constexpr int kFrames = 4;  // normal, hot, pressed, disabled
// The art's places (res/make-skin.sh), at 96 DPI. The logo: a ring around
// (150, 80) of radius 38 and stroke 5, holding a "T" of two bars.
constexpr int kRingX = 150, kRingY = 80, kRingRadius = 38, kRingStroke = 5;
constexpr RECT kLogoBars[] = {{128, 62, 173, 71}, {146, 62, 155, 105}};
// The name: its baseline's left end and its em height, in a face with the
// Latin letters (where the dialog's Tahoma is missing, a system may map
// that name to a face without them); bold, as heavy as the art's.
constexpr int kNameX = 205, kNameBaseline = 98, kNameHeight = 44;
constexpr wchar_t kNameFace[] = L"Arial";
constexpr wchar_t kProductName[] = L"Tovelin";
// The close cross: two diagonals filling a square of 10 at (8, 6), each as
// thick as two pixels are wide.
constexpr int kCrossX = 8, kCrossY = 6, kCrossSize = 10, kCrossStroke = 2;

RECT Scaled(const RECT& r, UINT dpi) {
  return RECT{ScaleToDpi(r.left, dpi), ScaleToDpi(r.top, dpi), ScaleToDpi(r.right, dpi),
              ScaleToDpi(r.bottom, dpi)};
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  CGdiObject brush(CreateSolidBrush(colour));
  FillRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
}

// A frame `width` pixels wide inside `r`.
void Frame(HDC dc, const RECT& r, int width, COLORREF colour) {
  const RECT sides[] = {{r.left, r.top, r.right, r.top + width},
                        {r.left, r.bottom - width, r.right, r.bottom},
                        {r.left, r.top + width, r.left + width, r.bottom - width},
                        {r.right - width, r.top + width, r.right, r.bottom - width}};
  for (const RECT& s : sides) Fill(dc, s, colour);
}

void DrawCross(HDC dc, int left, int top, COLORREF colour, UINT dpi) {
  const int size = ScaleToDpi(kCrossSize, dpi), stroke = ScaleToDpi(kCrossStroke, dpi);
  const int x = left + ScaleToDpi(kCrossX, dpi), y = top + ScaleToDpi(kCrossY, dpi);
  // Square pens stepped one pixel along each diagonal: no smoothing, so
  // every pixel is the colour or untouched.
  for (int k = 0; k + stroke <= size; ++k) {
    Fill(dc, RECT{x + k, y + k, x + k + stroke, y + k + stroke}, colour);
    Fill(dc, RECT{x + size - stroke - k, y + k, x + size - k, y + k + stroke}, colour);
  }
}

// Four frames of cx x cy side by side, drawn by `draw(dc, frameRect, lit)`
// (lit: hot or pressed), made opaque and put into a list.
template <class Draw>
CImageList MakeImages(int cx, int cy, Draw draw) {
  CImageList list(ImageList_Create(cx, cy, ILC_COLOR32, kFrames, 0));
  if (!list) return list;
  BITMAPINFO bi = TopDown32(kFrames * cx, cy);
  void* bits = nullptr;
  CBitmap strip(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  CMemoryDC dc(CreateCompatibleDC(nullptr));
  if (strip && bits && dc) {
    HGDIOBJ old = SelectObject(dc.Get(), strip.Get());
    for (int i = 0; i < kFrames; ++i)
      draw(dc.Get(), RECT{i * cx, 0, (i + 1) * cx, cy}, i == 1 || i == 2);
    GdiFlush();
    SelectObject(dc.Get(), old);
    // GDI leaves the alpha bytes as they were (0): every pixel is opaque.
    DWORD* px = static_cast<DWORD*>(bits);
    for (int i = 0, n = kFrames * cx * cy; i < n; ++i) px[i] |= 0xFF000000u;
    ImageList_Add(list.Get(), strip.Get(), nullptr);
  }
  ImageList_SetImageCount(list.Get(), kFrames);
  return list;
}

}  // namespace

void DrawContrastFace(HDC dc, const RECT& client, const ContrastTheme& theme, UINT dpi) {
  Fill(dc, client, theme.window);
  Frame(dc, client, ScaleToDpi(1, dpi), theme.windowText);

  CGdiObject pen(CreatePen(PS_SOLID, ScaleToDpi(kRingStroke, dpi), theme.windowText));
  HGDIOBJ oldPen = SelectObject(dc, pen.Get());
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, ScaleToDpi(kRingX - kRingRadius, dpi), ScaleToDpi(kRingY - kRingRadius, dpi),
          ScaleToDpi(kRingX + kRingRadius, dpi), ScaleToDpi(kRingY + kRingRadius, dpi));
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  for (const RECT& bar : kLogoBars) Fill(dc, Scaled(bar, dpi), theme.windowText);

  CGdiObject font(CreateFontW(-ScaleToDpi(kNameHeight, dpi), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                              FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, kNameFace));
  HGDIOBJ oldFont = SelectObject(dc, font.Get());
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, theme.windowText);
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_BASELINE);
  TextOutW(dc, ScaleToDpi(kNameX, dpi), ScaleToDpi(kNameBaseline, dpi), kProductName,
           static_cast<int>(sizeof kProductName / sizeof kProductName[0]) - 1);
  SetTextAlign(dc, oldAlign);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

CImageList MakeContrastInstallImages(const ContrastTheme& theme, int cx, int cy, UINT dpi) {
  const int border = ScaleToDpi(1, dpi);
  return MakeImages(cx, cy, [&](HDC dc, const RECT& r, bool lit) {
    Fill(dc, r, lit ? theme.highlight : theme.buttonFace);
    Frame(dc, r, border, theme.windowText);
  });
}

CImageList MakeContrastCloseImages(const ContrastTheme& theme, int cx, int cy, UINT dpi) {
  return MakeImages(cx, cy, [&](HDC dc, const RECT& r, bool lit) {
    Fill(dc, r, lit ? theme.highlight : theme.window);
    DrawCross(dc, r.left, r.top, lit ? theme.highlightText : theme.windowText, dpi);
  });
}

}  // namespace tov
