#include "DlgNewInstall.h"

#include "ContrastLook.h"
#include "InstallProgress.h"
#include "Product.h"
#include "Worker.h"

namespace tov {

namespace {
// Button places in client pixels at 96 DPI; the sizes are one image of each
// list. At another DPI each of the four numbers is scaled and rounded, as
// the images' sizes are.
constexpr RECT kInstallPlace = {193, 185, 193 + 122, 185 + 37};
constexpr RECT kClosePlace = {482, 1, 482 + 26, 1 + 22};
// Rounded corners of the window's region: an ellipse of radius 3 at 96 DPI.
// The radius is what scales, so that the ellipse's width stays even: GDI
// cuts an odd one's corner unevenly (at 1.5x, 9 would keep the second
// pixel of the diagonal where its neighbours are cut).
constexpr int kCornerRadius = 3;
// What each button says: its text, the name screen readers read (the
// images carry the words for the eye), and its tooltip.
constexpr wchar_t kInstallText[] = L"立即安装";
constexpr wchar_t kCloseText[] = L"关闭";
// The keyboard focus cue, in the look of the install button's border (white
// at alpha 89): a ring one pixel wide, two pixels inside the edge (96 DPI).
// In a contrast theme it is opaque, in the colour of what is drawn on the
// button's face: the window text, or the highlight text on a hot or pressed
// button, on whose highlight the window text may not show.
constexpr COLORREF kFocusRingColour = RGB(255, 255, 255);
constexpr BYTE kFocusRingAlpha = 89;
constexpr BYTE kContrastRingAlpha = 255;
constexpr int kFocusRingWidth = 1;
constexpr int kFocusRingInset = 2;

void Place(HWND button, const RECT& place, UINT dpi) {
  SetWindowPos(button, nullptr, ScaleToDpi(place.left, dpi), ScaleToDpi(place.top, dpi),
               ScaleToDpi(place.right - place.left, dpi), ScaleToDpi(place.bottom - place.top, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The dialog's own entries, after CDlgBase's (see ProcessWindowMessage).
struct CDlgNewInstallMap {
  using D = CDlgNewInstall;
  static constexpr CMsgEntry<D> kMap[] = {
      MsgEntry<D>(WM_INITDIALOG, [](D& d, WPARAM, LPARAM, bool&) { return d.OnInitDialog(); }),
      MsgEntry<D>(WM_CLOSE, [](D& d, WPARAM, LPARAM, bool&) { return d.OnClose(); }),
      MsgEntry<D>(WM_ERASEBKGND, [](D&, WPARAM, LPARAM, bool&) -> LRESULT { return 1; }),
      MsgEntry<D>(WM_NCHITTEST, [](D&, WPARAM, LPARAM, bool&) -> LRESULT { return HTCAPTION; }),
      CommandEntry<D>(IDC_BTN_INSTALL, [](D& d, WPARAM, LPARAM, bool&) { return d.OnBtnInstall(); }),
      CommandEntry<D>(IDC_BTN_CLOSE,
                      [](D& d, WPARAM, LPARAM, bool&) -> LRESULT {
                        d.OnClose();
                        return 1;
                      }),
      // Esc, through the dialog manager: the same as the close button.
      CommandEntry<D>(IDCANCEL,
                      [](D& d, WPARAM, LPARAM, bool&) -> LRESULT {
                        d.OnClose();
                        return 1;
                      }),
      MsgEntry<D>(WM_PAINT, [](D& d, WPARAM, LPARAM, bool&) { return d.OnPaint(); }),
      // The image buttons ask for the face beneath them before they blend.
      MsgEntry<D>(WM_PRINTCLIENT,
                  [](D& d, WPARAM wp, LPARAM, bool&) { return d.OnPrintClient(reinterpret_cast<HDC>(wp)); }),
      MsgEntry<D>(WM_INSTALL_FINISHED, [](D& d, WPARAM, LPARAM, bool&) { return d.OnInstallFinished(); }),
      MsgEntry<D>(WM_INSTALL_FAILED, [](D& d, WPARAM, LPARAM, bool&) { return d.OnInstallFailed(); }),
      // A contrast theme switched on or off, or its colours changed, while
      // the window is up.
      MsgEntry<D>(WM_SETTINGCHANGE,
                  [](D& d, WPARAM wp, LPARAM, bool& h) -> LRESULT {
                    if (wp == SPI_SETHIGHCONTRAST) d.OnContrastThemeChange();
                    h = false;
                    return 0;
                  }),
      MsgEntry<D>(WM_SYSCOLORCHANGE,
                  [](D& d, WPARAM, LPARAM, bool& h) -> LRESULT {
                    d.OnContrastThemeChange();
                    h = false;
                    return 0;
                  }),
      // After CDlgBase has made the window's size and fonts for the new scale.
      MsgEntry<D>(WM_DPICHANGED,
                  [](D& d, WPARAM wp, LPARAM, bool&) -> LRESULT {
                    d.LayOut(LOWORD(wp));
                    InvalidateRect(d.m_hWnd, nullptr, TRUE);
                    return 0;
                  }),
  };
};

bool CDlgNewInstall::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                          LRESULT& result) {
  return ProcessMixinMessage(msg, wParam, lParam, result) ||
         DispatchMessageMap(*this, CDlgNewInstallMap::kMap, msg, wParam, lParam, result);
}

bool CDlgNewInstall::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd) return false;
  // The first key pressed in the window shows the focus cue from then on.
  if (!m_focusCues && pMsg->message == WM_KEYDOWN &&
      (pMsg->hwnd == m_hWnd || IsChild(m_hWnd, pMsg->hwnd)))
    SetFocusCues(true);
  return IsDialogMessageW(m_hWnd, pMsg);
}

void CDlgNewInstall::SetFocusCues(bool shown) {
  // Told to the buttons as the system tells controls of a change of UI state
  // (WM_UPDATEUISTATE), but by the dialog itself: not every system keeps
  // that state (Wine 8 neither keeps nor passes it on).
  m_focusCues = shown;
  WPARAM change = MAKEWPARAM(shown ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS);
  SendMessageW(m_btnInstall.m_hWnd, WM_UPDATEUISTATE, change, 0);
  SendMessageW(m_btnClose.m_hWnd, WM_UPDATEUISTATE, change, 0);
}

LRESULT CDlgNewInstall::OnInitDialog() {
  if (CMessageLoop* loop = g_appModule.GetMessageLoop()) loop->AddMessageFilter(this);
  SetWindowLongW(m_hWnd, GWL_STYLE, GetWindowLongW(m_hWnd, GWL_STYLE) | WS_MINIMIZEBOX);

  m_btnInstall.AttachToControl(GetDlgItem(m_hWnd, IDC_BTN_INSTALL));
  m_btnClose.AttachToControl(GetDlgItem(m_hWnd, IDC_BTN_CLOSE));
  // Texts set while the window is hidden: the standard procedure clears a
  // visible button's face when its text changes.
  SetWindowTextW(m_btnInstall.m_hWnd, kInstallText);
  m_btnInstall.SetTooltip(kInstallText);
  m_btnInstall.SetStateImages(0, 2, 1, 0);
  SetWindowTextW(m_btnClose.m_hWnd, kCloseText);
  m_btnClose.SetTooltip(kCloseText);
  m_btnClose.SetStateImages(0, 2, 1, 0);
  LayOut(CSkinResources::GetInstance().GetDpi());  // CDlgBase has set the window's scale
  // Focus cues hidden until the keyboard is used, as in every dialog (with
  // the mouse the window looks as drawn), unless the user has the system
  // show keyboard cues always.
  BOOL cuesAlways = FALSE;
  SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cuesAlways, 0);
  SetFocusCues(cuesAlways != FALSE);
  return TRUE;  // focus to the first tab stop, the install button
}

void CDlgNewInstall::LayOut(UINT dpi) {
  CSkinResources& skin = CSkinResources::GetInstance();
  Place(m_btnInstall.m_hWnd, kInstallPlace, dpi);
  Place(m_btnClose.m_hWnd, kClosePlace, dpi);
  SendMessageW(m_btnInstall.m_hWnd, WM_SETFONT,
               reinterpret_cast<WPARAM>(skin.m_hButtonFont.Get()), TRUE);
  SetButtonLook(dpi);

  RECT r;
  GetWindowRect(m_hWnd, &r);
  int corner = 2 * ScaleToDpi(kCornerRadius, dpi);
  CGdiObject region(CreateRoundRectRgn(0, 0, r.right - r.left, r.bottom - r.top, corner, corner));
  if (region && SetWindowRgn(m_hWnd, static_cast<HRGN>(region.Get()), TRUE))
    region.Release();  // the window's now
}

void CDlgNewInstall::SetButtonLook(UINT dpi) {
  const ContrastTheme& theme = Theme();
  const int ringWidth = ScaleToDpi(kFocusRingWidth, dpi);
  const int ringInset = ScaleToDpi(kFocusRingInset, dpi);
  // Hover mode before the images, which then do not resize the buttons.
  // Each button owns the list it is given; the one it had before, made for
  // another scale or look, goes with the owner handed back.
  const DWORD hover = CBitmapButtonEx::BBX_HOVER;
  const DWORD textInImages = CBitmapButtonEx::BBX_TEXT_IN_IMAGES;
  CBitmapButtonEx* const buttons[] = {&m_btnInstall, &m_btnClose};
  if (theme.on) {
    // The install button draws its caption; the close button's cross is
    // its image.
    const int installCx = ScaleToDpi(kInstallPlace.right - kInstallPlace.left, dpi);
    const int installCy = ScaleToDpi(kInstallPlace.bottom - kInstallPlace.top, dpi);
    const int closeCx = ScaleToDpi(kClosePlace.right - kClosePlace.left, dpi);
    const int closeCy = ScaleToDpi(kClosePlace.bottom - kClosePlace.top, dpi);
    m_btnInstall.SetSkinStyle(hover);
    m_btnInstall.SetImageStrip(MakeContrastInstallImages(theme, installCx, installCy, dpi));
    m_btnInstall.SetCaptionColours(theme.buttonText, theme.highlightText);
    m_btnClose.SetSkinStyle(hover | textInImages);
    m_btnClose.SetImageStrip(MakeContrastCloseImages(theme, closeCx, closeCy, dpi));
    for (CBitmapButtonEx* b : buttons)
      b->SetFocusRing(theme.windowText, theme.highlightText, kContrastRingAlpha, ringWidth,
                      ringInset);
    return;
  }
  CSkinResources& skin = CSkinResources::GetInstance();
  m_btnInstall.SetSkinStyle(hover | textInImages);
  m_btnInstall.SetImageStrip(skin.GetInstallButtonImages());
  m_btnClose.SetSkinStyle(hover | textInImages);
  m_btnClose.SetImageStrip(skin.GetCloseButtonImages());
  for (CBitmapButtonEx* b : buttons)
    b->SetFocusRing(kFocusRingColour, kFocusRingColour, kFocusRingAlpha, ringWidth, ringInset);
}

void CDlgNewInstall::OnContrastThemeChange() {
  ReadTheme();
  SetButtonLook(CSkinResources::GetInstance().GetDpi());
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT CDlgNewInstall::OnBtnInstall() {
  if (m_installing) return 0;
  // The worker installs after staging has finished (its queue keeps the
  // order). It is asked before the window hides: hiding waits on the
  // window system, and the install need not. Should the request not reach
  // it, the window stays up rather than leaving a hidden process that
  // nothing ends.
  HWND worker = GetUtilWindowHandle();
  m_installing =
      worker && PostMessageW(worker, WM_START_INSTALL, reinterpret_cast<WPARAM>(m_hWnd), 0);
  if (m_installing)
    ShowWindow(m_hWnd, SW_HIDE);
  else
    OnInstallFailed();
  return 0;
}

LRESULT CDlgNewInstall::OnClose() {
  // While the worker installs, closing would delete the staged files under
  // it and end the process mid-sequence (a product already ended, nothing
  // started). A close from outside (end task, log-off) waits for the
  // worker's report instead.
  if (m_installing)
    m_closeWhenDone = true;
  else
    CloseDialog();
  return 0;
}

LRESULT CDlgNewInstall::OnInstallFinished() {
  m_installing = false;
  CloseDialog();
  return 0;
}

LRESULT CDlgNewInstall::OnInstallFailed() {
  m_installing = false;
  if (m_closeWhenDone) {
    CloseDialog();
    return 0;
  }
  // The worker has shown its error and installed nothing: the window comes
  // back with both buttons live. The install button was hot when it was
  // pressed; it shows its normal image until the cursor comes back to it.
  SendMessageW(m_btnInstall.m_hWnd, WM_MOUSELEAVE, 0, 0);
  SendMessageW(m_btnClose.m_hWnd, WM_MOUSELEAVE, 0, 0);
  ShowWindow(m_hWnd, SW_SHOW);
  SetForegroundWindow(m_hWnd);
  return 0;
}

void CDlgNewInstall::CloseDialog() {
  CInstallProgress::GetInstance().RemoveTempFiles();
  DestroyWindow(m_hWnd);
  PostQuitMessage(-1);
}

CDlgNewInstall& GetInstallDialog() {
  static CDlgNewInstall* dialog = nullptr;  // never destroyed
  if (!dialog) {
    dialog = new CDlgNewInstall();
    dialog->Create(nullptr, 0, g_appModule.GetResourceInstance());
  }
  return *dialog;
}

}  // namespace tov
