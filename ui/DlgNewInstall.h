#pragma once
// The installer's window: a modeless dialog without a caption bar showing
// the skin and two image buttons. Install hides it and hands over to the
// worker; close, or the worker's completion, removes the staged files and
// ends the UI thread's loop with -1. One per process, never destroyed.
#include <windows.h>

#include "BitmapButtonEx.h"
#include "Dialog.h"
#include "DlgBase.h"
#include "MessageLoop.h"
#include "resource.h"

namespace tov {

class CDlgNewInstall : public CDialogImpl<CDlgNewInstall>,
                       public CMessageFilter,
                       public CDlgBase<CDlgNewInstall> {
 public:
  enum { IDD = IDD_NEWINSTALL };

  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;
  // The dialog manager's keys: Tab between the buttons, Esc to close;
  // Enter and space reach the focused button.
  bool PreTranslateMessage(MSG* pMsg) override;

 private:
  friend struct CDlgNewInstallMap;

  CBitmapButtonEx m_btnInstall;
  CBitmapButtonEx m_btnClose;

  LRESULT OnInitDialog();
  // Buttons (places, font, look) and region at the scale `dpi`; the
  // window already has its size for it.
  void LayOut(UINT dpi);
  // The buttons' images, colours and focus rings at `dpi`: the skin's, or
  // drawn in the contrast theme's colours while one is on.
  void SetButtonLook(UINT dpi);
  // The system says the contrast theme may have changed: read it again and
  // repaint in the look it asks for.
  void OnContrastThemeChange();
  LRESULT OnBtnInstall();
  LRESULT OnClose();
  LRESULT OnInstallFinished();
  LRESULT OnInstallFailed();
  void CloseDialog();
  // Shows or hides the buttons' focus cues.
  void SetFocusCues(bool shown);

  bool m_installing = false;     // a request is with the worker, not yet reported
  bool m_closeWhenDone = false;  // a close came meanwhile: close on the report
  bool m_focusCues = false;      // the keyboard has been used (or cues always show)

  // Painting (DlgPaint.cpp).
  LRESULT OnPaint();
  LRESULT OnPrintClient(HDC dc);
  void DrawFace(HDC dc, const RECT& client);
};

// The installer dialog, created (hidden, from template IDD_NEWINSTALL, no
// parent) on the first call. The object is returned even if its window
// could not be created; m_hWnd is then null.
CDlgNewInstall& GetInstallDialog();

}  // namespace tov
