// The product's main program: one window showing the product and its
// version; the process ends when the window is closed or the session ends.
// Options for the tests: MainWindow.h.
#include <windows.h>

#include "MainWindow.h"
#include "SystemLibrary.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int show) {
  // No DLL from the install folder, which the user can write: the product
  // may be started elevated (by the installer).
  tov::RestrictDllSearchToSystem();
  tov::CMainWindow window;
  window.ReadOptions(GetCommandLineW());
  if (!window.Create()) return 1;
  ShowWindow(window.m_hWnd, show);
  UpdateWindow(window.m_hWnd);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
