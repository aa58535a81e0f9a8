#pragma once
// The common part of the installer's dialogs, mixed into a dialog class T
// (a CDialogImpl). Its map is offered each message before T's own entries;
// its handlers let the message go on to T, all but WM_GETDPISCALEDSIZE's.
#include <windows.h>

#include "AppModule.h"
#include "ContrastTheme.h"
#include "Dpi.h"
#include "Handles.h"
#include "InstallerTitle.h"
#include "MessageMap.h"
#include "SkinResources.h"
#include "resource.h"

namespace tov {

// The face of every skinned dialog: 509 x 260 client pixels at 96 DPI, the
// size of the background image; scaled with the DPI.
constexpr int kDialogClientCx = 509;
constexpr int kDialogClientCy = 260;

template <class T>
struct CDlgBaseMap;

template <class T>
class CDlgBase {
 protected:
  bool ProcessMixinMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return DispatchMessageMap(*this, CDlgBaseMap<T>::kMap, msg, wParam, lParam, result);
  }

  // The contrast theme the dialog draws by: read when the window is made and
  // again by ReadTheme, which T calls when the system says it may have
  // changed (WM_SETTINGCHANGE for SPI_SETHIGHCONTRAST, WM_SYSCOLORCHANGE).
  const ContrastTheme& Theme() const { return m_theme; }
  void ReadTheme() { m_theme = ReadContrastTheme(); }
  // The face's colour beneath everything: the theme's window colour, else
  // the white the skin is drawn over.
  COLORREF FaceColour() const { return m_theme.on ? m_theme.window : RGB(255, 255, 255); }

 private:
  friend struct CDlgBaseMap<T>;

  HWND Wnd() { return static_cast<T*>(this)->m_hWnd; }

  // The window size whose client area is the face at `dpi` (the thin
  // border is one pixel at every scale).
  static SIZE WindowSizeAt(HWND h, UINT dpi) {
    RECT win, client;
    GetWindowRect(h, &win);
    GetClientRect(h, &client);
    return SIZE{(win.right - win.left) - client.right + ScaleToDpi(kDialogClientCx, dpi),
                (win.bottom - win.top) - client.bottom + ScaleToDpi(kDialogClientCy, dpi)};
  }

  // Title, contrast theme, scale, client size, icons, centring on the work
  // area, dialog font.
  LRESULT OnInitDialogCommon(bool& handled) {
    HWND h = Wnd();
    SetWindowTextW(h, GetInstallerTitle());
    ReadTheme();

    DisableDialogDpiScaling(h);
    UINT dpi = GetWindowDpi(h);
    CSkinResources::GetInstance().SetDpi(dpi);
    SIZE size = WindowSizeAt(h, dpi);
    SetWindowPos(h, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);

    SetIcons(dpi);
    CenterOnWorkArea(h);
    SendMessageW(h, WM_SETFONT,
                 reinterpret_cast<WPARAM>(CSkinResources::GetInstance().m_hDialogFont.Get()), TRUE);
    handled = false;
    return 0;
  }

  // The window's big and small icons at `dpi`, held by this dialog; the
  // ones given before are destroyed once the window shows the new ones.
  void SetIcons(UINT dpi) {
    HWND h = Wnd();
    m_bigIcon = SetIcon(h, ICON_BIG, SM_CXICON, SM_CYICON, dpi);
    m_smallIcon = SetIcon(h, ICON_SMALL, SM_CXSMICON, SM_CYSMICON, dpi);
  }

  // The program's icon at the size of the system metrics `cxMetric` and
  // `cyMetric` (given at the system's DPI) scaled to `dpi`, given to the
  // window as its `which` icon.
  static CIcon SetIcon(HWND h, WPARAM which, int cxMetric, int cyMetric, UINT dpi) {
    const int systemDpi = static_cast<int>(GetSystemDpi());
    CIcon icon(static_cast<HICON>(LoadImageW(
        g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDI_INSTALLER), IMAGE_ICON,
        MulDiv(GetSystemMetrics(cxMetric), static_cast<int>(dpi), systemDpi),
        MulDiv(GetSystemMetrics(cyMetric), static_cast<int>(dpi), systemDpi), LR_DEFAULTCOLOR)));
    SendMessageW(h, WM_SETICON, which, reinterpret_cast<LPARAM>(icon.Get()));
    return icon;
  }

  static void CenterOnWorkArea(HWND h) {
    HMONITOR monitor = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    if (!monitor || !GetMonitorInfoW(monitor, &mi)) return;
    RECT r;
    GetWindowRect(h, &r);
    const RECT& area = mi.rcWork;
    int w = r.right - r.left, hgt = r.bottom - r.top;
    int x = (area.left + area.right) / 2 - w / 2;
    if (x + w > area.right) x = area.right - w;
    if (x < area.left) x = area.left;
    int y = (area.top + area.bottom) / 2 - hgt / 2;
    if (y + hgt > area.bottom) y = area.bottom - hgt;
    if (y < area.top) y = area.top;
    SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The window moved to a monitor of another scale: fonts, pictures and
  // size for the new one, at the place the system suggests (T lays out its
  // controls next).
  LRESULT OnDpiChangedCommon(UINT dpi, const RECT* suggested, bool& handled) {
    HWND h = Wnd();
    CSkinResources& skin = CSkinResources::GetInstance();
    skin.SetDpi(dpi);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(skin.m_hDialogFont.Get()), FALSE);
    SetIcons(dpi);
    SIZE size = WindowSizeAt(h, dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (suggested ? 0 : SWP_NOMOVE);
    SetWindowPos(h, nullptr, suggested ? suggested->left : 0, suggested ? suggested->top : 0,
                 size.cx, size.cy, flags);
    handled = false;
    return 0;
  }

  // Asked before WM_DPICHANGED: the size the window will take, so that the
  // suggested place fits it exactly.
  LRESULT OnGetDpiScaledSize(UINT dpi, SIZE* size) {
    if (!size) return FALSE;
    *size = WindowSizeAt(Wnd(), dpi);
    return TRUE;
  }

  // The face's colour under everything; the paint then covers it.
  LRESULT OnEraseBkgndCommon(HDC dc, bool& handled) {
    RECT r;
    GetClientRect(Wnd(), &r);
    CGdiObject brush(CreateSolidBrush(FaceColour()));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
    handled = false;
    return 0;
  }

  ContrastTheme m_theme;
  CIcon m_bigIcon;
  CIcon m_smallIcon;
};

// CDlgBase's entries, offered each message before the dialog's own.
template <class T>
struct CDlgBaseMap {
  using B = CDlgBase<T>;
  static constexpr CMsgEntry<B> kMap[] = {
      MsgEntry<B>(WM_INITDIALOG, [](B& b, WPARAM, LPARAM, bool& h) { return b.OnInitDialogCommon(h); }),
      MsgEntry<B>(WM_DPICHANGED,
                  [](B& b, WPARAM wp, LPARAM lp, bool& h) {
                    return b.OnDpiChangedCommon(LOWORD(wp), reinterpret_cast<const RECT*>(lp), h);
                  }),
      MsgEntry<B>(kWmGetDpiScaledSize,
                  [](B& b, WPARAM wp, LPARAM lp, bool&) {
                    return b.OnGetDpiScaledSize(LOWORD(wp), reinterpret_cast<SIZE*>(lp));
                  }),
      MsgEntry<B>(WM_ERASEBKGND,
                  [](B& b, WPARAM wp, LPARAM, bool& h) {
                    return b.OnEraseBkgndCommon(reinterpret_cast<HDC>(wp), h);
                  }),
  };
};

}  // namespace tov
