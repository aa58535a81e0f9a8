#pragma once
// The product's main window: a normal top-level window titled with the
// product name that shows the product's name and version. Closing it ends
// the program's message loop.
#include <windows.h>

#include "Handles.h"
#include "Window.h"

namespace tov {

class CMainWindow : public CWindowImpl<CMainWindow> {
 public:
  static const wchar_t* GetWndClassName() { return L"TovelinMainWindow"; }
  static void ModifyWndClass(WNDCLASSEXW& wc);

  // Creates the (hidden) window. Null on failure.
  HWND Create();

  bool ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  friend struct CMainWindowMap;
  LRESULT OnCreate();
  void OnPaint();
  void OnDestroy();

  CGdiObject m_nameFont;
  CGdiObject m_textFont;
};

}  // namespace tov
