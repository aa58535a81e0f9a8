#pragma once
// Modeless dialogs built from a dialog template, with their messages routed
// to the object like any window of ours (Window.h). A message the map
// handles answers with the handler's result; everything else gets the
// system's default dialog processing.
#include <windows.h>

#include "Window.h"

namespace tov {

class CDialogImplBase : public CWindowImplBase {
 public:
  // Creates the dialog from template `templateId` of `module` (hidden unless
  // the template says WS_VISIBLE). `param` arrives as WM_INITDIALOG's
  // lParam. Null when the template is missing or creation failed, or when
  // the object has a window already.
  HWND CreateFromTemplate(HINSTANCE module, int templateId, HWND hWndParent, LPARAM param);

 protected:
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// T names its template with `enum { IDD = ... };`.
template <class T>
class CDialogImpl : public CDialogImplBase {
 public:
  // Creates the dialog from template T::IDD of `module` (default: the
  // program's own module).
  HWND Create(HWND hWndParent, LPARAM param = 0, HINSTANCE module = nullptr) {
    return CreateFromTemplate(module ? module : GetModuleHandleW(nullptr), T::IDD, hWndParent,
                              param);
  }
};

}  // namespace tov
