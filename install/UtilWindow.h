#pragma once
// The worker thread's hidden message-only window. Work reaches the worker
// only as messages posted to it; it handles them one at a time, in posting
// order, on the worker thread. Every other message goes to DefWindowProcW.
#include "Product.h"
#include "Window.h"

namespace tov {

class CUtilWindow : public CWindowImpl<CUtilWindow> {
 public:
  static const wchar_t* GetWndClassName() { return L"TovUtilWindow"; }

  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  // WM_PREPARE_FILES: stage the payload.
  LRESULT OnPrepareFiles();
  // WM_START_INSTALL: install, then tell `notifyWnd` how it went.
  LRESULT OnStartInstall(HWND notifyWnd);

  friend struct CUtilWindowMap;
};

}  // namespace tov
