/*
 * Creates modeless dialogs and dispatches their messages through the window routing of
 * CWindowImplBase. DialogProc finds the object bound to the window, lets Route handle the message,
 * and returns the result in whichever way the dialog manager expects for that message.
 */
#include "Dialog.h"

namespace tov {

HWND CDialogImplBase::CreateFromTemplate(HINSTANCE module, int templateId, HWND hWndParent,
                                         LPARAM param) {
  if (m_hWnd) return nullptr;
  BeginCreate();
  HWND hWnd = CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), hWndParent,
                                 &DialogProc, param);
  EndCreate();
  return hWnd;
}

INT_PTR CALLBACK CDialogImplBase::DialogProc(HWND hWnd, UINT msg, WPARAM wParam,
                                             LPARAM lParam) {
  // Every window bound here is a dialog object.
  auto* self = static_cast<CDialogImplBase*>(Bind(hWnd));
  if (!self) return FALSE;
  LRESULT result;
  // Returning FALSE when Route did not handle the message hands it to the default dialog
  // processing.
  if (!self->Route(hWnd, msg, wParam, lParam, result, false)) return FALSE;
  switch (msg) {
    // These answer through the procedure's return value...
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return static_cast<INT_PTR>(result);
    default:
      // ...all others through the dialog's message result.
      if (IsWindow(hWnd)) SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

}  // namespace tov
