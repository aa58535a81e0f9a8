// How the installer window draws its client area: white, then the skin's
// face blended over it; or, while a contrast theme is on, the face in the
// theme's colours. Composed off-screen and copied in one step so that no
// half-drawn state ever shows.
#include "ContrastLook.h"
#include "DlgNewInstall.h"
#include "Handles.h"
#include "OffscreenDC.h"

namespace tov {

void CDlgNewInstall::DrawFace(HDC dc, const RECT& client) {
  if (Theme().on) {
    DrawContrastFace(dc, client, Theme(), CSkinResources::GetInstance().GetDpi());
    return;
  }
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HBITMAP face = CSkinResources::GetInstance().GetBackground();
  if (!face) return;
  CMemoryDC src(CreateCompatibleDC(dc));
  if (!src) return;
  // The face is made for the window's scale: drawn at its own size, the
  // client area's.
  BITMAP bm = {};
  GetObjectW(face, sizeof bm, &bm);
  HGDIOBJ old = SelectObject(src.Get(), face);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, 0, 0, bm.bmWidth, bm.bmHeight, src.Get(), 0, 0, bm.bmWidth, bm.bmHeight,
                blend);
  SelectObject(src.Get(), old);
}

LRESULT CDlgNewInstall::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  if (dc) {
    RECT client;
    GetClientRect(m_hWnd, &client);
    // The whole client area every time, whatever part was invalid. The
    // buffer starts in the face's colour: the skin's transparent corner
    // pixels show that.
    COffscreenDC buffer(dc, client, FaceColour());
    if (buffer.Get()) DrawFace(buffer.Get(), client);
  }
  EndPaint(m_hWnd, &ps);
  return 1;
}

LRESULT CDlgNewInstall::OnPrintClient(HDC dc) {
  RECT client;
  GetClientRect(m_hWnd, &client);
  DrawFace(dc, client);
  return 0;
}

}  // namespace tov
