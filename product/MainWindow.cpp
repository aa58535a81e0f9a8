#include "MainWindow.h"

#include "Product.h"

namespace tov {

namespace {

constexpr const wchar_t* kClassName = L"TovelinMainWindow";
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

bool CMainWindow::Create(HINSTANCE instance) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  // `this` travels in the creation parameter; WindowProc stores it.
  return CreateWindowExW(0, kClassName, kProductName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, kWidth, kHeight, nullptr, nullptr, instance,
                         this) != nullptr;
}

LRESULT CALLBACK CMainWindow::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CMainWindow*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    self = static_cast<CMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->m_hWnd = wnd;
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (!self) return DefWindowProcW(wnd, msg, wParam, lParam);
  LRESULT result = self->OnMessage(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
    self->m_hWnd = nullptr;
  }
  return result;
}

LRESULT CMainWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
  }
  return DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

void CMainWindow::OnCreate() {
  m_nameFont.Reset(MakeFont(kNameHeight, FW_BOLD));
  m_textFont.Reset(MakeFont(kTextHeight, FW_NORMAL));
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
