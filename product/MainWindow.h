#pragma once
// The product's main window: a normal top-level window titled with the
// product name that shows the product's name and version.
#include <windows.h>

#include "Handles.h"

namespace tov {

class CMainWindow {
 public:
  // Registers the class (once) and creates the window. False if it could
  // not be created.
  bool Create(HINSTANCE instance);
  HWND Handle() const { return m_hWnd; }

 private:
  static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnCreate();
  void OnPaint();
  void OnDestroy();

  HWND m_hWnd = nullptr;
  CGdiObject m_nameFont;
  CGdiObject m_textFont;
};

}  // namespace tov
