#pragma once
// An image button made from an existing push-button control: it takes over
// the control's window procedure and draws one image of an image list by
// state (normal, pressed, hot, disabled), optional 3-D edges, a focus cue
// and the caption. In hover mode it follows the cursor, handles the left
// mouse button and the space key itself and tells its parent of a click
// with WM_COMMAND/BN_CLICKED. Enter on the focused button clicks it in
// either mode. The control stays a Button: its text is its name for
// screen readers. UI thread only.
#include <windows.h>
#include <commctrl.h>

#include "Handles.h"
#include "Window.h"

namespace tov {

class CBitmapButtonEx : public CWindowImplBase {
 public:
  // Style bits (SetSkinStyle).
  enum : DWORD {
    BBX_HOVER = 0x01,           // hot image follows the cursor; the button clicks itself
    BBX_3D_THIN = 0x02,         // thin 3-D edges (before BBX_3D_THICK)
    BBX_3D_THICK = 0x04,        // thick 3-D edges
    BBX_AUTOSIZE = 0x08,        // fit the client area to one image
    BBX_SHARED_IMAGES = 0x10,   // leave the image list undestroyed at the end
    BBX_AUTOREPEAT = 0x20,      // repeat the click while the left button is held
    BBX_TEXT_IN_IMAGES = 0x40,  // the images carry the caption: the text is not drawn
  };
  // Image slots (SetStateImages).
  enum { IMG_NORMAL, IMG_PRESSED, IMG_HOT, IMG_DISABLED, IMG_COUNT };
  enum : UINT_PTR { TIMER_REPEAT_DELAY = 1000, TIMER_REPEAT = 1001 };

  CBitmapButtonEx() : m_isHot(0), m_hasFocus(0), m_isPressed(0), m_hideFocus(0) {}
  ~CBitmapButtonEx() override;

  // Takes over the control and prepares it (owner-draw style, tooltip
  // window). False when its procedure cannot be replaced; the control then
  // keeps its own behaviour.
  bool AttachToControl(HWND hWnd);

  void SetSkinStyle(DWORD style) { m_skinStyle = style; }
  // Takes the list and hands back the previous one (empty when there was
  // none).
  // Fits the window to one image with BBX_AUTOSIZE.
  CImageList SetImageStrip(CImageList images);
  // Image indices per slot; -1 for none (the normal image is shown).
  void SetStateImages(int normal, int pressed, int hot, int disabled);
  // Copies the text (null: no tooltip). False when the copy cannot be had.
  bool SetTooltip(const wchar_t* text);
  // The hover-mode focus cue: a ring `width` pixels wide, `inset` pixels
  // inside the edge, blended at `alpha` (0: no ring): `colour` over the
  // normal and disabled images, `litColour` over the hot and pressed ones,
  // which may differ too little from the first to show it. Like every
  // focus cue it shows only while the UI state does not hide focus: the
  // button starts with the system's (WM_QUERYUISTATE) and follows each
  // WM_UPDATEUISTATE that sets or clears UISF_HIDEFOCUS.
  void SetFocusRing(COLORREF colour, COLORREF litColour, BYTE alpha, int width, int inset);
  // The caption's colours (drawn only without BBX_TEXT_IN_IMAGES), over the
  // same images as the ring's; white on all until set.
  void SetCaptionColours(COLORREF colour, COLORREF litColour);

  void PaintButton(HDC dc);
  void FitToImage();

  bool ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

 private:
  friend struct CBitmapButtonMap;

  void Prepare();
  void RegisterTool();
  void Redraw();
  void SendClick();
  void DrawParentBackground(HDC dc);
  void DrawFocusRing(HDC dc, COLORREF colour);
  bool FocusCueShown() const { return m_hasFocus && !m_hideFocus; }
  bool HasCapture() const { return GetCapture() == m_hWnd; }
  bool IsHover() const { return (m_skinStyle & BBX_HOVER) != 0; }

  LRESULT OnCreate(bool& handled);
  LRESULT OnDestroy(bool& handled);
  LRESULT OnMouseRelay(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
  LRESULT OnPaint(HDC dc);
  LRESULT OnFocus(bool focused, bool& handled);
  LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
  LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnCaptureChanged(bool& handled);
  LRESULT OnMouseMove(POINT pt, bool& handled);
  LRESULT OnMouseLeave();
  void SetHot(unsigned hot);
  LRESULT OnKey(bool down, UINT vk, LPARAM lParam, bool& handled);
  LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
  LRESULT OnUpdateUiState(WPARAM wParam, bool& handled);
  LRESULT OnTimer(UINT_PTR id);

  DWORD m_skinStyle = BBX_AUTOSIZE;
  CImageList m_images;
  int m_imageIndex[IMG_COUNT] = {-1, -1, -1, -1};
  HWND m_tooltip = nullptr;
  CHeapBlock<wchar_t> m_tooltipText;  // the text, NUL-terminated; empty: no tooltip
  wchar_t* TooltipText() const { return m_tooltipText.Get(); }
  unsigned m_isHot : 1;      // the cursor is over the button (hover mode)
  unsigned m_hasFocus : 1;   // the button has the keyboard focus
  unsigned m_isPressed : 1;  // the button is shown pressed
  unsigned m_hideFocus : 1;  // the UI state hides focus cues (UISF_HIDEFOCUS)
  COLORREF m_ringColour = 0;
  COLORREF m_ringLitColour = 0;
  COLORREF m_captionColour = RGB(255, 255, 255);
  COLORREF m_captionLitColour = RGB(255, 255, 255);
  BYTE m_ringAlpha = 0;
  int m_ringWidth = 0;
  int m_ringInset = 0;
};

}  // namespace tov
