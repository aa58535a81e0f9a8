// The installer window while a contrast theme is on, in process with the
// installer's own resources: the real dialog drawn with a made-up palette
// (a distinct colour for each system colour) at 96 and 144 DPI, element by
// element and state by state; its captions against Windows' own High
// Contrast Black and White palettes; and the look following a switch while
// the window is up. Wine 8 has no contrast themes (it always answers off and
// refuses to switch one on), so the test gives the answer through the
// window's one seam for it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AppModule.h"
#include "ContrastTheme.h"
#include "DlgNewInstall.h"
#include "Dpi.h"
#include "GdiplusLoader.h"
#include "SkinResources.h"
#include "TestSurface.h"

using namespace tov;
using tovtest::Pixel;

namespace {

int Sc(int v, UINT dpi) { return MulDiv(v, static_cast<int>(dpi), 96); }

ContrastTheme Theme(COLORREF window, COLORREF windowText, COLORREF buttonFace,
                    COLORREF buttonText, COLORREF highlight, COLORREF highlightText) {
  ContrastTheme t;
  t.on = true;
  t.window = window;
  t.windowText = windowText;
  t.buttonFace = buttonFace;
  t.buttonText = buttonText;
  t.highlight = highlight;
  t.highlightText = highlightText;
  return t;
}

// Made up: no two system colours alike, and the two of each pair that
// meet far apart in every channel, so that a blend of the wrong pair or a
// stray colour shows.
const ContrastTheme kMadeUp = Theme(RGB(20, 40, 70), RGB(230, 210, 190), RGB(70, 20, 110),
                                    RGB(250, 240, 120), RGB(10, 130, 60), RGB(255, 190, 250));
// Another, for a change of colours while a theme stays on.
const ContrastTheme kMadeUp2 = Theme(RGB(200, 180, 30), RGB(30, 20, 120), RGB(240, 120, 200),
                                     RGB(20, 60, 10), RGB(120, 10, 20), RGB(200, 250, 240));
// Windows 10's own High Contrast Black and High Contrast White.
const ContrastTheme kHighContrastBlack =
    Theme(RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(26, 235, 255),
          RGB(0, 0, 0));
const ContrastTheme kHighContrastWhite =
    Theme(RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(55, 0, 110),
          RGB(255, 255, 255));

ContrastTheme g_answer = kMadeUp;
ContrastTheme Answer() { return g_answer; }

// The installer dialog, made (hidden) on the first call while the answer
// is kMadeUp: its look then comes from the read at creation.
HWND Dialog() {
  static HWND h = [] {
    g_appModule.Init(GetModuleHandleW(nullptr));
    StartGdiplus();
    CSkinResources& skin = CSkinResources::GetInstance();
    skin.SetDpi(GetSystemDpi());
    skin.CreateFonts();
    g_answer = kMadeUp;
    SetContrastThemeSource(Answer);
    return GetInstallDialog().m_hWnd;
  }();
  return h;
}

// The system answers `theme` from now on, and says so as Windows does.
void SwitchTo(const ContrastTheme& theme, UINT msg = WM_SETTINGCHANGE) {
  g_answer = theme;
  SendMessageW(Dialog(), msg, msg == WM_SETTINGCHANGE ? SPI_SETHIGHCONTRAST : 0, 0);
}

bool Is(const Pixel& p, COLORREF c) {
  return p.r == GetRValue(c) && p.g == GetGValue(c) && p.b == GetBValue(c);
}
std::string Str(COLORREF c) {
  return std::to_string(GetRValue(c)) + " " + std::to_string(GetGValue(c)) + " " +
         std::to_string(GetBValue(c));
}
// Each channel between the two colours': a blend of them (smoothed text).
bool Between(const Pixel& p, COLORREF a, COLORREF b) {
  auto in = [](int v, int x, int y) { return v >= std::min(x, y) && v <= std::max(x, y); };
  return in(p.r, GetRValue(a), GetRValue(b)) && in(p.g, GetGValue(a), GetGValue(b)) &&
         in(p.b, GetBValue(a), GetBValue(b));
}

// WCAG 2.1's contrast ratio of two colours.
double Luminance(int r, int g, int b) {
  auto lin = [](int c) {
    double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double Contrast(const Pixel& p, COLORREF c) {
  double a = Luminance(p.r, p.g, p.b), b = Luminance(GetRValue(c), GetGValue(c), GetBValue(c));
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// What a window paints (WM_PRINTCLIENT) into a surface of its client size,
// first filled with a colour no palette here has.
class CShot {
 public:
  explicit CShot(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    cx = r.right;
    cy = r.bottom;
    tovtest::CSurface surface(cx, cy, RGB(1, 2, 3));
    SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.Dc()), PRF_CLIENT);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) m_px.push_back(surface.At(x, y));
  }
  const Pixel& At(int x, int y) const { return m_px[y * cx + x]; }
  // The pixel of the area that differs most from `ground` (the strongest
  // ink of text drawn on it).
  Pixel Strongest(const RECT& area, COLORREF ground) const {
    Pixel best = At(area.left, area.top);
    int most = -1;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        const Pixel& p = At(x, y);
        int d = std::abs(p.r - GetRValue(ground)) + std::abs(p.g - GetGValue(ground)) +
                std::abs(p.b - GetBValue(ground));
        if (d > most) most = d, best = p;
      }
    return best;
  }
  int cx = 0, cy = 0;

 private:
  std::vector<Pixel> m_px;
};

// The box of what `area` holds other than `ground` (empty when nothing).
RECT Ink(const std::vector<DWORD>& px, int stride, const RECT& area, DWORD ground) {
  RECT ink = {area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if ((px[y * stride + x] & 0xFFFFFF) != (ground & 0xFFFFFF)) {
        ink.left = std::min(ink.left, LONG(x));
        ink.top = std::min(ink.top, LONG(y));
        ink.right = std::max(ink.right, LONG(x + 1));
        ink.bottom = std::max(ink.bottom, LONG(y + 1));
      }
  return ink;
}

// The skin's face at the current scale, as top-down BGRA.
std::vector<DWORD> ArtFace(int& cx, int& cy) {
  HBITMAP face = CSkinResources::GetInstance().GetBackground();
  BITMAP bm = {};
  GetObjectW(face, sizeof bm, &bm);
  cx = bm.bmWidth;
  cy = bm.bmHeight;
  std::vector<DWORD> px(static_cast<size_t>(cx) * cy);
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, face, 0, cy, px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return px;
}

// A button's state, set by the messages the system and the dialog send.
struct State {
  const char* what;
  bool hot, pressed, focus;
};
const State kStates[] = {
    {"normal", false, false, false},          {"hot", true, false, false},
    {"pressed", true, true, false},           {"focused", false, false, true},
    {"focused and hot", true, false, true},   {"focused and pressed", false, true, true},
};

void SetState(HWND button, const State& s) {
  SendMessageW(button, WM_MOUSELEAVE, 0, 0);
  if (GetCapture() == button) ReleaseCapture();
  SendMessageW(button, WM_KILLFOCUS, 0, 0);
  SendMessageW(button, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  if (s.hot) SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  if (s.pressed) SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  if (s.focus) {
    SendMessageW(button, WM_SETFOCUS, 0, 0);
    SendMessageW(button, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  }
}

// The focus ring's pixels: `width` wide, `inset` inside the edges.
bool OnRing(int x, int y, int cx, int cy, int inset, int width) {
  const bool inOuter = x >= inset && x < cx - inset && y >= inset && y < cy - inset;
  const bool inInner = x >= inset + width && x < cx - inset - width && y >= inset + width &&
                       y < cy - inset - width;
  return inOuter && !inInner;
}

// Every element's fills and lines exactly, and the text between its colour
// and its ground, at two scales and in each state of each button.
TEST(ContrastLook, DrawsOnlyTheThemesColoursAtTwoScales) {
  HWND h = Dialog();
  ASSERT_TRUE(h);
  ASSERT_EQ(GetWindowDpi(h), 96u) << "a prefix at 96 DPI";
  SwitchTo(kMadeUp);
  const ContrastTheme& t = kMadeUp;
  for (UINT dpi : {96u, 144u}) {
    SCOPED_TRACE(dpi);
    if (dpi != 96) {
      RECT suggested = {100, 50, 100 + Sc(520, dpi), 50 + Sc(270, dpi)};
      SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }
    const int line = Sc(1, dpi);  // frames, borders, the ring
    const int inset = Sc(2, dpi);

    // The face: only the window and window text colours (and their blends
    // at the name's smoothed edges); the frame on every edge.
    CShot face(h);
    ASSERT_EQ(face.cx, Sc(509, dpi));
    ASSERT_EQ(face.cy, Sc(260, dpi));
    int stray = 0;
    for (int y = 0; y < face.cy; ++y)
      for (int x = 0; x < face.cx; ++x)
        if (!Between(face.At(x, y), t.window, t.windowText)) ++stray;
    EXPECT_EQ(stray, 0) << "face pixels in neither colour nor between them";
    const int mx = face.cx / 2, my = face.cy / 2;
    for (int i = 0; i < line; ++i) {
      EXPECT_TRUE(Is(face.At(i, my), t.windowText)) << "left frame " << i;
      EXPECT_TRUE(Is(face.At(face.cx - 1 - i, my), t.windowText)) << "right frame " << i;
      EXPECT_TRUE(Is(face.At(mx, i), t.windowText)) << "top frame " << i;
      EXPECT_TRUE(Is(face.At(mx, face.cy - 1 - i), t.windowText)) << "bottom frame " << i;
    }
    EXPECT_TRUE(Is(face.At(line, my), t.window)) << "inside the frame";
    EXPECT_TRUE(Is(face.At(Sc(20, dpi), Sc(240, dpi)), t.window)) << "plain face";
    EXPECT_TRUE(Is(face.At(Sc(150, dpi), Sc(90, dpi)), t.windowText)) << "the logo's T";
    EXPECT_TRUE(Is(face.At(Sc(113, dpi), Sc(80, dpi)), t.windowText)) << "the logo's ring";
    // The name where the art has it, about as tall and as wide (letters,
    // not the boxes of a face without them), and fully inked somewhere.
    const RECT nameBox = {Sc(200, dpi), Sc(40, dpi), face.cx - line, Sc(120, dpi)};
    std::vector<DWORD> drawn;
    for (int y = 0; y < face.cy; ++y)
      for (int x = 0; x < face.cx; ++x) {
        const Pixel& p = face.At(x, y);
        drawn.push_back(DWORD(p.b) | DWORD(p.g) << 8 | DWORD(p.r) << 16);
      }
    const DWORD window = GetBValue(t.window) | GetGValue(t.window) << 8 | GetRValue(t.window) << 16;
    const RECT name = Ink(drawn, face.cx, nameBox, window);
    int artCx = 0, artCy = 0;
    std::vector<DWORD> art = ArtFace(artCx, artCy);
    ASSERT_EQ(artCx, face.cx);
    const RECT artName = Ink(art, artCx, nameBox, 0xFF5B6FD2);  // on the blue field
    EXPECT_LE(std::abs(name.left - artName.left), Sc(3, dpi))
        << "name's left " << name.left << ", the art's " << artName.left;
    EXPECT_LE(std::abs(name.top - artName.top), Sc(3, dpi))
        << "name's top " << name.top << ", the art's " << artName.top;
    EXPECT_LE(std::abs(name.bottom - artName.bottom), Sc(2, dpi))
        << "name's baseline " << name.bottom << ", the art's " << artName.bottom;
    const int width = name.right - name.left, artWidth = artName.right - artName.left;
    EXPECT_LE(std::abs(width - artWidth), artWidth * 15 / 100)
        << "name " << width << " wide, the art's " << artWidth;
    EXPECT_TRUE(Is(face.Strongest(nameBox, t.window), t.windowText)) << "the name fully inked";

    // The install button in each state: border, fill, ring exactly; the
    // caption between its colour and the fill.
    HWND install = GetDlgItem(h, IDC_BTN_INSTALL);
    HWND close = GetDlgItem(h, IDC_BTN_CLOSE);
    for (const State& s : kStates) {
      SCOPED_TRACE(s.what);
      const bool lit = s.hot || s.pressed;
      const COLORREF fill = lit ? t.highlight : t.buttonFace;
      const COLORREF text = lit ? t.highlightText : t.buttonText;
      const COLORREF ring = lit ? t.highlightText : t.windowText;
      SetState(install, s);
      CShot b(install);
      ASSERT_EQ(b.cx, Sc(122, dpi));
      ASSERT_EQ(b.cy, Sc(37, dpi));
      int wrong = 0, ink = 0;
      for (int y = 0; y < b.cy; ++y)
        for (int x = 0; x < b.cx; ++x) {
          const Pixel& p = b.At(x, y);
          const bool border = x < line || y < line || x >= b.cx - line || y >= b.cy - line;
          if (border)
            wrong += !Is(p, t.windowText);
          else if (OnRing(x, y, b.cx, b.cy, inset, line))
            wrong += !Is(p, s.focus ? ring : fill);
          else if (!Between(p, fill, text))
            ++wrong;
          else if (!Is(p, fill))
            ++ink;
        }
      EXPECT_EQ(wrong, 0) << "install pixels out of place";
      EXPECT_GT(ink, 40) << "no caption";
      EXPECT_TRUE(Is(b.At(inset + line, b.cy / 2), fill));
      const RECT inRing = {inset + line, inset + line, b.cx - inset - line, b.cy - inset - line};
      EXPECT_TRUE(Is(b.Strongest(inRing, fill), text)) << "the caption fully inked somewhere";

      // The close button: the cross and its ground, nothing between.
      SetState(install, kStates[0]);
      SetState(close, s);
      const COLORREF ground = lit ? t.highlight : t.window;
      const COLORREF cross = lit ? t.highlightText : t.windowText;
      CShot c(close);
      ASSERT_EQ(c.cx, Sc(26, dpi));
      ASSERT_EQ(c.cy, Sc(22, dpi));
      wrong = 0;
      int crossPixels = 0;
      for (int y = 0; y < c.cy; ++y)
        for (int x = 0; x < c.cx; ++x) {
          const Pixel& p = c.At(x, y);
          if (OnRing(x, y, c.cx, c.cy, inset, line))
            wrong += !Is(p, s.focus ? ring : ground);
          else if (Is(p, cross))
            ++crossPixels;
          else
            wrong += !Is(p, ground);
        }
      EXPECT_EQ(wrong, 0) << "close pixels out of place";
      EXPECT_TRUE(Is(c.At(c.cx / 2, c.cy / 2), cross)) << "the cross's middle";
      EXPECT_TRUE(Is(c.At(Sc(9, dpi), Sc(7, dpi)), cross)) << "its upper left arm";
      EXPECT_TRUE(Is(c.At(Sc(17, dpi), Sc(7, dpi)), cross)) << "its upper right arm";
      EXPECT_TRUE(Is(c.At(Sc(13, dpi), Sc(7, dpi)), ground)) << "between the arms";
      EXPECT_GT(crossPixels, 2 * Sc(10, dpi));
      SetState(close, kStates[0]);
    }
  }
  RECT back = {100, 50, 100 + 520, 50 + 270};
  SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
}

// With Windows' own palettes every caption reads at 4.5 : 1 at least
// (WCAG 2.1, 1.4.3), and so do the cross and the focus ring.
TEST(ContrastLook, CaptionsReadInWindowsOwnPalettes) {
  HWND h = Dialog();
  ASSERT_TRUE(h);
  HWND install = GetDlgItem(h, IDC_BTN_INSTALL);
  HWND close = GetDlgItem(h, IDC_BTN_CLOSE);
  const struct {
    const char* name;
    const ContrastTheme& theme;
  } palettes[] = {{"High Contrast Black", kHighContrastBlack},
                  {"High Contrast White", kHighContrastWhite}};
  for (const auto& palette : palettes) {
    SCOPED_TRACE(palette.name);
    const ContrastTheme& t = palette.theme;
    SwitchTo(t);
    CShot face(h);
    const RECT nameBox = {200, 40, 470, 120};
    EXPECT_GE(Contrast(face.Strongest(nameBox, t.window), t.window), 4.5) << "the name";
    for (const State& s : {kStates[3], kStates[4]}) {
      SCOPED_TRACE(s.what);
      const bool lit = s.hot;
      const COLORREF fill = lit ? t.highlight : t.buttonFace;
      SetState(install, s);
      CShot b(install);
      const RECT inside = {4, 4, b.cx - 4, b.cy - 4};
      EXPECT_GE(Contrast(b.Strongest(inside, fill), fill), 4.5) << "the install caption";
      EXPECT_GE(Contrast(b.At(2, b.cy / 2), fill), 4.5) << "the focus ring";
      SetState(install, kStates[0]);
      SetState(close, s);
      CShot c(close);
      const COLORREF ground = lit ? t.highlight : t.window;
      EXPECT_GE(Contrast(c.At(c.cx / 2, c.cy / 2), ground), 4.5) << "the cross";
      EXPECT_GE(Contrast(c.At(2, c.cy / 2), ground), 4.5) << "the focus ring";
      SetState(close, kStates[0]);
    }
  }
}

// The window on screen repaints in the other look when the answer changes
// and the system says so, and only the contrast setting's change counts.
TEST(ContrastLook, FollowsASwitchWhileUp) {
  HWND h = Dialog();
  ASSERT_TRUE(h);
  HWND install = GetDlgItem(h, IDC_BTN_INSTALL);
  HWND close = GetDlgItem(h, IDC_BTN_CLOSE);
  SwitchTo(ContrastTheme());
  SetCursorPos(0, 0);
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // What the windows show now, after the paints the last step asked for.
  auto shown = [](HWND w, int x, int y) {
    DWORD start = GetTickCount();
    MSG m;
    while (GetTickCount() - start < 300) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(20);
    }
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return Str(c);
  };
  const std::string field = "91 111 210";
  const std::string skinFill = std::to_string(tovtest::OverWhite(91, 38)) + " " +
                               std::to_string(tovtest::OverWhite(111, 38)) + " " +
                               std::to_string(tovtest::OverWhite(210, 38));
  struct Step {
    const char* what;
    ContrastTheme answer;
    UINT msg;
    WPARAM wp;
    std::string face, installFill, closeGround;
  };
  const Step steps[] = {
      {"the skin", ContrastTheme(), 0, 0, field, skinFill, field},
      {"another setting changed", kMadeUp, WM_SETTINGCHANGE, SPI_SETWORKAREA, field, skinFill,
       field},
      {"a contrast theme switched on", kMadeUp, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST,
       Str(kMadeUp.window), Str(kMadeUp.buttonFace), Str(kMadeUp.window)},
      {"its colours changed", kMadeUp2, WM_SYSCOLORCHANGE, 0, Str(kMadeUp2.window),
       Str(kMadeUp2.buttonFace), Str(kMadeUp2.window)},
      {"switched off", ContrastTheme(), WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, field, skinFill,
       field},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_answer = s.answer;
    if (s.msg) SendMessageW(h, s.msg, s.wp, 0);
    EXPECT_EQ(shown(h, 20, 240), s.face);
    EXPECT_EQ(shown(install, 4, 18), s.installFill);
    EXPECT_EQ(shown(close, 2, 2), s.closeGround);
  }
  ShowWindow(h, SW_HIDE);
}

}  // namespace
