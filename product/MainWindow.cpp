#include "MainWindow.h"

#include "Product.h"

namespace tov {

namespace {

// Latin text only, in a face every Windows has (or substitutes): the version
// line needs no Chinese, and a face chosen for Chinese may lack Latin glyphs.
constexpr const wchar_t* kFontFace = L"Segoe UI";
constexpr int kWidth = 420;
constexpr int kHeight = 240;
constexpr int kNameHeight = 36;  // pixels, name line
constexpr int kTextHeight = 18;  // pixels, version line
constexpr int kLineGap = 12;

HFONT MakeFont(int height, int weight) {
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, kFontFace);
}

}  // namespace

struct CMainWindowMap {
  using W = CMainWindow;
  static constexpr CMsgEntry<W> kMap[] = {
      MsgEntry<W>(WM_CREATE, [](W& w, WPARAM, LPARAM, bool&) { return w.OnCreate(); }),
      MsgEntry<W>(WM_PAINT,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    w.OnPaint();
                    return 0;
                  }),
      MsgEntry<W>(WM_DESTROY,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    w.OnDestroy();
                    return 0;
                  }),
  };
};

void CMainWindow::ModifyWndClass(WNDCLASSEXW& wc) {
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
}

HWND CMainWindow::Create() {
  RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + kWidth, CW_USEDEFAULT + kHeight};
  return CWindowImpl::Create(nullptr, kProductName, WS_OVERLAPPEDWINDOW, 0, &rect);
}

bool CMainWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  return DispatchMessageMap(*this, CMainWindowMap::kMap, msg, wParam, lParam, result);
}

LRESULT CMainWindow::OnCreate() {
  m_nameFont.Reset(MakeFont(kNameHeight, FW_BOLD));
  m_textFont.Reset(MakeFont(kTextHeight, FW_NORMAL));
  return 0;
}

void CMainWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(m_hWnd, &client);
  int middle = (client.top + client.bottom) / 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));

  // The name above the middle, the version below it, both centred.
  HGDIOBJ old = SelectObject(dc, m_nameFont.Get());
  RECT name = {client.left, client.top, client.right, middle - kLineGap / 2};
  DrawTextW(dc, kProductName, -1, &name, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, m_textFont.Get());
  RECT line = {client.left, middle + kLineGap / 2, client.right, client.bottom};
  DrawTextW(dc, kProductVersion, -1, &line, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);

  SelectObject(dc, old);
  EndPaint(m_hWnd, &ps);
}

void CMainWindow::OnDestroy() { PostQuitMessage(0); }

}  // namespace tov
