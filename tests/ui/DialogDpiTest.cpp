// The installer window laid out again when it moves to a monitor of
// another scale (WM_DPICHANGED), in process with the installer's own
// resources and manifest: size and place, buttons, region, fonts and the
// painted face at each scale, and back to 96 DPI exactly as it started.
// Wine 8 has one scale for every monitor and never sends the message, so
// the test sends it as the system would.
#include <gtest/gtest.h>
#include <windows.h>

#include "AppModule.h"
#include "DlgNewInstall.h"
#include "Dpi.h"
#include "GdiplusLoader.h"
#include "SkinResources.h"
#include "TestSurface.h"

using namespace tov;
using tovtest::OverWhite;

namespace {

int Sc(int v, UINT dpi) { return MulDiv(v, static_cast<int>(dpi), 96); }

RECT ClientRectOf(HWND child, HWND parent) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LONG FontHeight(HWND h) {
  LOGFONTW lf = {};
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
  return font && GetObjectW(font, sizeof lf, &lf) ? lf.lfHeight : 0;
}

// What a window paints into a white surface of cx x cy (WM_PRINTCLIENT),
// as "R G B" at the given points.
class CPrint {
 public:
  CPrint(HWND h, int cx, int cy) : m_surface(cx, cy, RGB(255, 255, 255)) {
    SendMessageW(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_surface.Dc()), PRF_CLIENT);
  }
  std::string At(int x, int y) const { return m_surface.At(x, y).Rgb(); }

 private:
  tovtest::CSurface m_surface;
};

// An icon's width; 0 for a handle that is no icon (any more).
int IconWidth(HICON icon) {
  ICONINFO ii = {};
  if (!icon || !GetIconInfo(icon, &ii)) return 0;
  BITMAP bm = {};
  GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  return bm.bmWidth;
}

TEST(DialogDpi, LaysItselfOutAgainAtEachScale) {
  g_appModule.Init(GetModuleHandleW(nullptr));
  StartGdiplus();
  CSkinResources& skin = CSkinResources::GetInstance();
  skin.SetDpi(GetSystemDpi());
  skin.CreateFonts();
  ASSERT_FALSE(HasMsyhFont()) << "the font rows below are Tahoma's";
  CDlgNewInstall& dialog = GetInstallDialog();
  HWND h = dialog.m_hWnd;
  ASSERT_TRUE(h);
  ASSERT_EQ(GetWindowDpi(h), 96u) << "a prefix at 96 DPI";

  const std::string field = "91 111 210", frame = "65 70 93";
  const std::string fill = std::to_string(OverWhite(91, 38)) + " " +
                           std::to_string(OverWhite(111, 38)) + " " +
                           std::to_string(OverWhite(210, 38));
  const std::string border = std::to_string(OverWhite(91, 89)) + " " +
                             std::to_string(OverWhite(111, 89)) + " " +
                             std::to_string(OverWhite(210, 89));
  HICON smallBefore = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_SMALL, 0));
  HICON bigBefore = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_BIG, 0));
  ASSERT_EQ(IconWidth(smallBefore), 16);
  ASSERT_EQ(IconWidth(bigBefore), 32);
  // 96 last: back where it started, exactly.
  for (UINT dpi : {120u, 144u, 192u, 240u, 96u}) {
    SCOPED_TRACE(dpi);
    const int cw = Sc(509, dpi), ch = Sc(260, dpi);
    RECT before;
    GetWindowRect(h, &before);
    SIZE asked = {};
    ASSERT_TRUE(SendMessageW(h, kWmGetDpiScaledSize, MAKEWPARAM(dpi, dpi),
                             reinterpret_cast<LPARAM>(&asked)));
    EXPECT_EQ(asked.cx, cw + (before.right - before.left) - [&] {
      RECT c;
      GetClientRect(h, &c);
      return c.right;
    }());
    RECT suggested = {100 + static_cast<LONG>(dpi), 50, 100 + static_cast<LONG>(dpi) + asked.cx,
                      50 + asked.cy};
    SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));

    RECT win, client;
    GetWindowRect(h, &win);
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, cw);
    EXPECT_EQ(client.bottom, ch);
    EXPECT_EQ(win.left, suggested.left);
    EXPECT_EQ(win.top, suggested.top);
    EXPECT_EQ(win.right - win.left, asked.cx);
    EXPECT_EQ(win.bottom - win.top, asked.cy);

    RECT install = ClientRectOf(GetDlgItem(h, IDC_BTN_INSTALL), h);
    RECT close = ClientRectOf(GetDlgItem(h, IDC_BTN_CLOSE), h);
    EXPECT_EQ(install.left, Sc(193, dpi));
    EXPECT_EQ(install.top, Sc(185, dpi));
    EXPECT_EQ(install.right - install.left, Sc(122, dpi));
    EXPECT_EQ(install.bottom - install.top, Sc(37, dpi));
    EXPECT_EQ(close.left, Sc(482, dpi));
    EXPECT_EQ(close.top, Sc(1, dpi));
    EXPECT_EQ(close.right - close.left, Sc(26, dpi));
    EXPECT_EQ(close.bottom - close.top, Sc(22, dpi));

    // The region: the whole window, its corners rounded by an ellipse of
    // radius 3 scaled (its width even at every scale: 10 at 144 DPI).
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(h, region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    const int ww = win.right - win.left, wh = win.bottom - win.top;
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, ww - 1);  // a round rectangle leaves out its last column and row
    EXPECT_EQ(box.bottom, wh - 1);
    HRGN expected = CreateRoundRectRgn(0, 0, ww, wh, 2 * Sc(3, dpi), 2 * Sc(3, dpi));
    HRGN diff = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(diff, region, expected, RGN_XOR), NULLREGION);
    DeleteObject(diff);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_TRUE(PtInRegion(region, 0, wh / 2));
    EXPECT_TRUE(PtInRegion(region, ww / 2, 0));
    DeleteObject(expected);
    DeleteObject(region);

    // The icons made again at the new scale; the ones before destroyed.
    HICON small = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_SMALL, 0));
    HICON big = reinterpret_cast<HICON>(SendMessageW(h, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(IconWidth(small), Sc(16, dpi));
    EXPECT_EQ(IconWidth(big), Sc(32, dpi));
    EXPECT_EQ(IconWidth(smallBefore), 0) << "the small icon before was not destroyed";
    EXPECT_EQ(IconWidth(bigBefore), 0) << "the big icon before was not destroyed";
    smallBefore = small;
    bigBefore = big;

    LOGFONTW lf = {};
    ASSERT_TRUE(GetObjectW(skin.m_hDialogFont.Get(), sizeof lf, &lf));
    EXPECT_EQ(lf.lfHeight, Sc(13, dpi));
    EXPECT_EQ(FontHeight(GetDlgItem(h, IDC_BTN_INSTALL)), Sc(16, dpi));

    // The face at the new size: frame on the client's last column and row,
    // field inside.
    CPrint face(h, cw, ch);
    EXPECT_EQ(face.At(cw - 1, ch / 2), frame);
    EXPECT_EQ(face.At(cw / 2, ch - 1), frame);
    EXPECT_EQ(face.At(Sc(20, dpi), Sc(240, dpi)), field);
    // The buttons' images at the new size, over the face.
    const int bw = install.right - install.left, bh = install.bottom - install.top;
    CPrint button(GetDlgItem(h, IDC_BTN_INSTALL), bw, bh);
    EXPECT_EQ(button.At(0, bh / 2), border);
    EXPECT_EQ(button.At(bw - 1, bh / 2), border);
    EXPECT_EQ(button.At(Sc(4, dpi), Sc(18, dpi)), fill);
    const int cbw = close.right - close.left, cbh = close.bottom - close.top;
    CPrint cross(GetDlgItem(h, IDC_BTN_CLOSE), cbw, cbh);
    EXPECT_EQ(cross.At(Sc(2, dpi), Sc(2, dpi)), field);
    EXPECT_EQ(cross.At(cbw / 2, cbh / 2), "223 223 223");
  }
  DestroyWindow(h);
}

}  // namespace
