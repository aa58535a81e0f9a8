/*
 * Turns a push-button control into an image button. The message map sends each window message to a
 * handler. Prepare runs on attach or on WM_CREATE: it makes the control owner-drawn, reads the
 * hide-focus state and creates the tooltip. Mouse, key, focus and timer handlers change the four
 * state bits and call Redraw. PaintButton reads those bits to choose an image slot, then draws the
 * parent's background, the image, the focus cue, the edges and the caption. Clicks reach the
 * parent through SendClick as WM_COMMAND/BN_CLICKED.
 */
#include "BitmapButtonEx.h"

#include "AppModule.h"
#include "MessageMap.h"
#include "SkinScale.h"  // TopDown32

namespace tov {

namespace {
// Size of the caption buffer in wchar_t; GetWindowTextW cuts a longer caption to 1023 characters
// plus the NUL.
constexpr int kCaptionMax = 1024;
static_assert(sizeof(TOOLINFOW) == 48, "the tool registration uses the full TOOLINFOW");

// Goes through short so that coordinates left of or above the button stay negative while the mouse
// is captured: x = -3 arrives as LOWORD 65533 and comes back as -3.
POINT PointFromLParam(LPARAM lp) {
  return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
}
}  // namespace

// The button's message map, in the order the entries are tried.
struct CBitmapButtonMap {
  using B = CBitmapButtonEx;
  // The WM_MOUSEFIRST..WM_MOUSELAST range entry sets handled to false, so a mouse message goes on
  // to its own entry further down after being relayed.
  static constexpr CMsgEntry<B> kMap[] = {
      MsgEntry<B>(WM_CREATE, [](B& b, WPARAM, LPARAM, bool& h) { return b.OnCreate(h); }),
      MsgEntry<B>(WM_DESTROY, [](B& b, WPARAM, LPARAM, bool& h) { return b.OnDestroy(h); }),
      MsgRangeEntry<B>(WM_MOUSEFIRST, WM_MOUSELAST,
                       [](B& b, WPARAM wp, LPARAM lp, bool& h) {
                         // The range lambda gets only wParam and lParam, so the message id comes
                         // from the message being dispatched.
                         const MSG* m = b.GetCurrentMessage();
                         return b.OnMouseRelay(m->message, wp, lp, h);
                       }),
      MsgEntry<B>(WM_ERASEBKGND, [](B&, WPARAM, LPARAM, bool&) -> LRESULT { return 1; }),
      MsgEntry<B>(WM_PAINT,
                  [](B& b, WPARAM wp, LPARAM, bool&) { return b.OnPaint(reinterpret_cast<HDC>(wp)); }),
      MsgEntry<B>(WM_PRINTCLIENT,
                  [](B& b, WPARAM wp, LPARAM, bool&) { return b.OnPaint(reinterpret_cast<HDC>(wp)); }),
      MsgEntry<B>(WM_SETFOCUS, [](B& b, WPARAM, LPARAM, bool& h) { return b.OnFocus(true, h); }),
      MsgEntry<B>(WM_KILLFOCUS, [](B& b, WPARAM, LPARAM, bool& h) { return b.OnFocus(false, h); }),
      MsgEntry<B>(WM_LBUTTONDOWN,
                  [](B& b, WPARAM wp, LPARAM lp, bool&) { return b.OnLButtonDown(wp, lp); }),
      MsgEntry<B>(WM_LBUTTONDBLCLK,
                  [](B& b, WPARAM wp, LPARAM lp, bool&) { return b.OnLButtonDblClk(wp, lp); }),
      MsgEntry<B>(WM_LBUTTONUP,
                  [](B& b, WPARAM wp, LPARAM lp, bool&) { return b.OnLButtonUp(wp, lp); }),
      MsgEntry<B>(WM_CAPTURECHANGED,
                  [](B& b, WPARAM, LPARAM, bool& h) { return b.OnCaptureChanged(h); }),
      MsgEntry<B>(WM_ENABLE,
                  [](B& b, WPARAM, LPARAM, bool& h) -> LRESULT {
                    // Repaints so that the disabled image (or the normal one again) shows; handled
                    // = false lets default handling continue.
                    b.Redraw();
                    h = false;
                    return 0;
                  }),
      MsgEntry<B>(WM_MOUSEMOVE,
                  [](B& b, WPARAM, LPARAM lp, bool& h) { return b.OnMouseMove(PointFromLParam(lp), h); }),
      MsgEntry<B>(WM_MOUSELEAVE, [](B& b, WPARAM, LPARAM, bool&) { return b.OnMouseLeave(); }),
      MsgEntry<B>(WM_KEYDOWN,
                  [](B& b, WPARAM wp, LPARAM lp, bool& h) {
                    return b.OnKey(true, static_cast<UINT>(wp), lp, h);
                  }),
      MsgEntry<B>(WM_KEYUP,
                  [](B& b, WPARAM wp, LPARAM lp, bool& h) {
                    return b.OnKey(false, static_cast<UINT>(wp), lp, h);
                  }),
      MsgEntry<B>(WM_GETDLGCODE,
                  [](B& b, WPARAM wp, LPARAM lp, bool&) { return b.OnGetDlgCode(wp, lp); }),
      MsgEntry<B>(WM_TIMER, [](B& b, WPARAM wp, LPARAM, bool&) { return b.OnTimer(wp); }),
      MsgEntry<B>(WM_UPDATEUISTATE,
                  [](B& b, WPARAM wp, LPARAM, bool& h) { return b.OnUpdateUiState(wp, h); }),
  };
};

// With BBX_SHARED_IMAGES the handle is detached from m_images, so the list outlives the button for
// its other holders.
CBitmapButtonEx::~CBitmapButtonEx() {
  if (m_skinStyle & BBX_SHARED_IMAGES) m_images.Release();
}

bool CBitmapButtonEx::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                           LRESULT& result) {
  // Walks kMap for msg; the bool says whether an entry handled it, and result carries that entry's
  // return value.
  return DispatchMessageMap(*this, CBitmapButtonMap::kMap, msg, wParam, lParam, result);
}

bool CBitmapButtonEx::AttachToControl(HWND hWnd) {
  // Prepare runs only after the window procedure has been replaced.
  if (!SubclassWindow(hWnd)) return false;
  Prepare();
  return true;
}

void CBitmapButtonEx::Prepare() {
  // Owner-drawn: the standard button procedure then draws nothing itself.
  // The button type is one value of the type bits, which it replaces.
  DWORD style = GetWindowLongW(m_hWnd, GWL_STYLE);
  SetWindowLongW(m_hWnd, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
  // Read once here; later changes arrive through WM_UPDATEUISTATE.
  m_hideFocus = (SendMessageW(m_hWnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) ? 1 : 0;
  // The tooltip window is owned by the button and is destroyed in OnDestroy.
  m_tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                              g_appModule.GetModuleInstance(), nullptr);
  // Registered here only when text was set before the window existed; later SetTooltip calls
  // register it themselves.
  if (m_tooltip && m_tooltipText) {
    SendMessageW(m_tooltip, TTM_ACTIVATE, TRUE, 0);
    RegisterTool();
  }
  // SetImageStrip does the fitting when the images come after the window.
  if (m_images && (m_skinStyle & BBX_AUTOSIZE)) FitToImage();
}

void CBitmapButtonEx::RegisterTool() {
  // The tooltip learns of the mouse only from the relay in the map.
  TOOLINFOW ti = {};
  ti.cbSize = sizeof ti;
  // TTF_IDISHWND with uId set to the button makes the whole button the tool.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = GetParent(m_hWnd);
  ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
  ti.hinst = g_appModule.GetModuleInstance();
  ti.lpszText = TooltipText();
  SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Ownership moves: the new list goes into m_images and the old handle goes back to the caller.
// Before the window exists, Prepare does the fitting.
CImageList CBitmapButtonEx::SetImageStrip(CImageList images) {
  CImageList prev(m_images.Release());
  m_images.Reset(images.Release());
  if ((m_skinStyle & BBX_AUTOSIZE) && m_hWnd) FitToImage();
  return prev;
}

// Passing -1 for a slot makes PaintButton fall back to the normal image.
void CBitmapButtonEx::SetStateImages(int normal, int pressed, int hot, int disabled) {
  m_imageIndex[IMG_NORMAL] = normal;
  m_imageIndex[IMG_PRESSED] = pressed;
  m_imageIndex[IMG_HOT] = hot;
  m_imageIndex[IMG_DISABLED] = disabled;
}

bool CBitmapButtonEx::SetTooltip(const wchar_t* text) {
  m_tooltipText = CHeapBlock<wchar_t>();
  if (!text) {
    if (m_tooltip) SendMessageW(m_tooltip, TTM_ACTIVATE, FALSE, 0);
    return true;
  }
  // The copy includes the terminating NUL, so len + 1 characters are copied.
  size_t len = lstrlenW(text);
  m_tooltipText = CHeapBlock<wchar_t>(len + 1);
  // If the allocation fails, the old text is already gone, so the button is left with no tooltip
  // text.
  if (!m_tooltipText) return false;
  CopyMemory(TooltipText(), text, (len + 1) * sizeof(wchar_t));
  if (m_tooltip) {
    SendMessageW(m_tooltip, TTM_ACTIVATE, TRUE, 0);
    RegisterTool();
  }
  return true;
}

// Only stores the values; they take effect at the next paint.
void CBitmapButtonEx::SetFocusRing(COLORREF colour, COLORREF litColour, BYTE alpha, int width,
                                   int inset) {
  m_ringColour = colour;
  m_ringLitColour = litColour;
  m_ringAlpha = alpha;
  m_ringWidth = width;
  m_ringInset = inset;
}

void CBitmapButtonEx::SetCaptionColours(COLORREF colour, COLORREF litColour) {
  m_captionColour = colour;
  m_captionLitColour = litColour;
}

// The image size becomes the client size. AdjustWindowRectEx grows it by the borders of the
// current style so the window holds exactly one image.
void CBitmapButtonEx::FitToImage() {
  int cx = 0, cy = 0;
  if (!m_images || !ImageList_GetIconSize(m_images.Get(), &cx, &cy)) return;
  RECT r = {0, 0, cx, cy};
  DWORD style = GetWindowLongW(m_hWnd, GWL_STYLE);
  // For a child window GetMenu does not return a menu, so only non-child windows are asked.
  bool menu = !(style & WS_CHILD) && GetMenu(m_hWnd);
  AdjustWindowRectEx(&r, style, menu, GetWindowLongW(m_hWnd, GWL_EXSTYLE));
  SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// WM_ERASEBKGND erases nothing here. UpdateWindow paints at once, so the new state shows before a
// following SendClick reaches the parent.
void CBitmapButtonEx::Redraw() {
  InvalidateRect(m_hWnd, nullptr, TRUE);
  UpdateWindow(m_hWnd);
}

// The parent may destroy the button while handling this, so callers make it their last step.
void CBitmapButtonEx::SendClick() {
  SendMessageW(GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(m_hWnd), BN_CLICKED),
               reinterpret_cast<LPARAM>(m_hWnd));
}

void CBitmapButtonEx::DrawParentBackground(HDC dc) {
  // The images are translucent: blended over what the screen held at the
  // last paint they would darken or brighten with every repaint. So the
  // parent first draws its own client area beneath the button into this
  // device context (moved so that the parent's origin lines up).
  HWND parent = GetParent(m_hWnd);
  if (!parent) return;
  POINT origin = {0, 0};
  // origin is the button's top-left corner in parent client coordinates.
  MapWindowPoints(m_hWnd, parent, &origin, 1);
  POINT old;
  // Example: for a button at (40, 20) in the parent, the viewport moves to (-40, -20), and the
  // parent's point (40, 20) lands at the button's (0, 0).
  OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
  SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  // Restored so that the image and caption are drawn in button coordinates.
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void CBitmapButtonEx::PaintButton(HDC dc) {
  // Priority is disabled, then pressed, then hot. In hover mode hot means the cursor is over the
  // button; otherwise it means the button has focus.
  int slot = IMG_NORMAL;
  if (!IsWindowEnabled(m_hWnd))
    slot = IMG_DISABLED;
  else if (m_isPressed)
    slot = IMG_PRESSED;
  else if (IsHover() ? m_isHot : m_hasFocus)
    slot = IMG_HOT;
  const bool lit = slot == IMG_PRESSED || slot == IMG_HOT;
  int index = m_imageIndex[slot] != -1 ? m_imageIndex[slot] : m_imageIndex[IMG_NORMAL];
  bool edges3d = (m_skinStyle & (BBX_3D_THIN | BBX_3D_THICK)) != 0;
  // With 3-D edges but no pressed image, the pressed look is the normal image shifted one pixel
  // right and down.
  int offset = (m_isPressed && edges3d && m_imageIndex[IMG_PRESSED] == -1) ? 1 : 0;

  DrawParentBackground(dc);
  ImageList_Draw(m_images.Get(), index, dc, offset, offset, ILD_NORMAL);
  const bool focusCue = FocusCueShown();
  // In hover mode the focus cue is the blended ring; without hover mode it is the dotted rectangle
  // below, drawn only with 3-D edges.
  if (IsHover() && focusCue) DrawFocusRing(dc, lit ? m_ringLitColour : m_ringColour);

  if (edges3d) {
    bool thin = (m_skinStyle & BBX_3D_THIN) != 0;
    RECT r;
    GetClientRect(m_hWnd, &r);
    // Pressed draws a sunken edge. Raised edges show at all times without hover mode, and in hover
    // mode only while hot, so the button is flat otherwise.
    if (m_isPressed)
      DrawEdge(dc, &r, thin ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
    else if (!IsHover() || m_isHot)
      DrawEdge(dc, &r, thin ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
    if (!IsHover() && focusCue) {
      // Shrunk by two edge widths so the dotted rectangle sits inside the edges.
      InflateRect(&r, -2 * GetSystemMetrics(SM_CXEDGE), -2 * GetSystemMetrics(SM_CYEDGE));
      DrawFocusRect(dc, &r);
    }
  }

  if (m_skinStyle & BBX_TEXT_IN_IMAGES) return;
  wchar_t caption[kCaptionMax] = {};
  if (GetWindowTextW(m_hWnd, caption, kCaptionMax) <= 0) return;
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
  DWORD style = GetWindowLongW(m_hWnd, GWL_STYLE);
  UINT align = DT_CENTER;
  // BS_CENTER is BS_LEFT|BS_RIGHT, so masking with it isolates the horizontal alignment; neither
  // bit or both bits give DT_CENTER.
  if ((style & BS_CENTER) == BS_LEFT) align = DT_LEFT;
  else if ((style & BS_CENTER) == BS_RIGHT) align = DT_RIGHT;
  RECT r;
  GetClientRect(m_hWnd, &r);
  // The caption moves with the one-pixel pressed shift.
  if (m_isPressed) OffsetRect(&r, 1, 1);
  SetTextColor(dc, lit ? m_captionLitColour : m_captionColour);
  DrawTextW(dc, caption, -1, &r, align | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
}

void CBitmapButtonEx::DrawFocusRing(HDC dc, COLORREF colour) {
  if (!m_ringAlpha || m_ringWidth <= 0) return;
  RECT r;
  GetClientRect(m_hWnd, &r);
  InflateRect(&r, -m_ringInset, -m_ringInset);
  const int w = m_ringWidth;
  // The ring needs room for two widths on each axis: with a width of 3, a rectangle narrower or
  // shorter than 6 draws nothing.
  if (r.right - r.left < 2 * w || r.bottom - r.top < 2 * w) return;
  // One pixel of the colour, blended over each side at the ring's alpha.
  BITMAPINFO bi = TopDown32(1, 1);
  void* bits = nullptr;
  CBitmap pixel(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  CMemoryDC src(CreateCompatibleDC(dc));
  if (!pixel || !bits || !src) return;
  *static_cast<DWORD*>(bits) = GetBValue(colour) | GetGValue(colour) << 8 | GetRValue(colour) << 16;
  HGDIOBJ old = SelectObject(src.Get(), pixel.Get());
  // Top and bottom span the full width, and the sides fit between them, so no corner pixel is
  // blended twice.
  const RECT sides[] = {{r.left, r.top, r.right, r.top + w},
                        {r.left, r.bottom - w, r.right, r.bottom},
                        {r.left, r.top + w, r.left + w, r.bottom - w},
                        {r.right - w, r.top + w, r.right, r.bottom - w}};
  // AlphaFormat 0 ignores per-pixel alpha; only m_ringAlpha sets the strength, and the single
  // pixel is stretched over each side.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, m_ringAlpha, 0};
  for (const RECT& s : sides)
    GdiAlphaBlend(dc, s.left, s.top, s.right - s.left, s.bottom - s.top, src.Get(), 0, 0, 1, 1,
                  blend);
  SelectObject(src.Get(), old);
}

// Covers windows created as this class rather than attached afterwards.
LRESULT CBitmapButtonEx::OnCreate(bool& handled) {
  Prepare();
  handled = false;
  return 0;
}

LRESULT CBitmapButtonEx::OnDestroy(bool& handled) {
  if (m_tooltip) {
    DestroyWindow(m_tooltip);
    m_tooltip = nullptr;
  }
  handled = false;
  return 0;
}

LRESULT CBitmapButtonEx::OnMouseRelay(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (m_tooltip) {
    // The tooltip sees none of the button's mouse messages by itself, so each one is forwarded as
    // a MSG with no time or point.
    MSG m = {m_hWnd, msg, wParam, lParam, 0, {0, 0}};
    SendMessageW(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  handled = false;  // on to the mouse rows below
  return 0;
}

LRESULT CBitmapButtonEx::OnPaint(HDC dc) {
  // WM_PRINTCLIENT, and WM_PAINT with a DC in wParam, draw into that DC; otherwise the update
  // region is painted through BeginPaint.
  if (dc) {
    PaintButton(dc);
  } else {
    PAINTSTRUCT ps;
    HDC paintDc = BeginPaint(m_hWnd, &ps);
    if (paintDc) PaintButton(paintDc);
    EndPaint(m_hWnd, &ps);
  }
  return 0;
}

LRESULT CBitmapButtonEx::OnFocus(bool focused, bool& handled) {
  m_hasFocus = focused;
  // A press by the space key ends unclicked when the focus goes (a press
  // of the mouse holds the capture and ends with it).
  if (!focused && m_isPressed && !HasCapture()) m_isPressed = 0;
  Redraw();
  handled = false;
  return 0;
}

LRESULT CBitmapButtonEx::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Hover mode takes the capture itself; otherwise default handling runs and may take it. Either
  // way, holding the capture means pressed.
  if (IsHover())
    SetCapture(m_hWnd);
  else
    result = DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
  if (HasCapture()) {
    m_isPressed = 1;
    Redraw();
    if (m_skinStyle & BBX_AUTOREPEAT) {
      int delay = 0;
      // Keyboard delay 0–3 maps to 250–1000 ms (1 gives 500); if the query fails, 250 ms is used.
      UINT ms = SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0) ? 250 * (delay + 1) : 250;
      SetTimer(m_hWnd, TIMER_REPEAT_DELAY, ms, nullptr);
    }
  }
  return result;
}

// The second click of a double click arrives here instead of as WM_LBUTTONDOWN, so it must press
// the button too; no repeat timer starts from it.
LRESULT CBitmapButtonEx::OnLButtonDblClk(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!IsHover()) result = DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
  if (!HasCapture()) SetCapture(m_hWnd);
  if (!m_isPressed) {
    m_isPressed = 1;
    Redraw();
  }
  return result;
}

LRESULT CBitmapButtonEx::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!IsHover()) result = DefWindowProc(WM_LBUTTONUP, wParam, lParam);
  if (HasCapture()) {
    // Sent while the button still holds the capture and looks pressed; the
    // release then clears the pressed look (WM_CAPTURECHANGED).
    if (IsHover() && m_isPressed) SendClick();
    ReleaseCapture();
  }
  return result;
}

LRESULT CBitmapButtonEx::OnCaptureChanged(bool& handled) {
  if (m_isPressed) {
    m_isPressed = 0;
    Redraw();
  }
  handled = false;
  return 0;
}

LRESULT CBitmapButtonEx::OnMouseMove(POINT pt, bool& handled) {
  handled = false;
  if (HasCapture()) {
    // pt is in client coordinates; the window rectangle is in screen coordinates.
    ClientToScreen(m_hWnd, &pt);
    RECT r;
    GetWindowRect(m_hWnd, &r);
    unsigned inside = PtInRect(&r, pt) ? 1 : 0;
    // Dragged out while held: neither pressed nor hot, so the normal image
    // shows and a release out there clicks nothing.
    if (inside != m_isPressed || (IsHover() && inside != m_isHot)) {
      m_isPressed = inside;
      if (IsHover()) SetHot(inside);
      Redraw();
    }
  } else if (IsHover() && !m_isHot) {
    SetHot(1);
    Redraw();
  }
  return 0;
}

void CBitmapButtonEx::SetHot(unsigned hot) {
  // Every way into the hot state asks for the leave notification that ends
  // it, dragging back in while held included; else the hot image could stay
  // after the cursor has gone.
  if (hot && !m_isHot) {
    TRACKMOUSEEVENT tme = {};
    tme.cbSize = sizeof tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    _TrackMouseEvent(&tme);
  }
  m_isHot = hot;
}

LRESULT CBitmapButtonEx::OnMouseLeave() {
  if (m_isHot) {
    m_isHot = 0;
    Redraw();
  }
  return 0;
}

LRESULT CBitmapButtonEx::OnKey(bool down, UINT vk, LPARAM lParam, bool& handled) {
  if (vk == VK_RETURN) {
    // Clicks at once, as the dialog manager clicks a focused push button;
    // a held key's repeats click nothing more.
    if (down && !(lParam & (1 << 30))) SendClick();
    return 0;
  }
  if (vk == VK_SPACE && IsHover()) {
    // As on any push button: pressed while held, the click on release. The
    // standard button never sees the key (it would click a second time).
    if (down && !m_isPressed) {
      m_isPressed = 1;
      Redraw();
    } else if (!down && m_isPressed && !HasCapture()) {
      m_isPressed = 0;
      Redraw();
      SendClick();  // last: the parent may destroy the button
    }
    return 0;
  }
  // Without hover mode, the pressed look follows space, and handled = false leaves the click to
  // the standard button.
  if (vk == VK_SPACE && down != static_cast<bool>(m_isPressed)) {
    m_isPressed = down;
    Redraw();
  }
  handled = false;
  return 0;
}

LRESULT CBitmapButtonEx::OnGetDlgCode(WPARAM wParam, LPARAM lParam) {
  // The dialog manager would turn Enter into the dialog's default command;
  // asked about that key, the button wants it for itself.
  LRESULT code = DefWindowProc(WM_GETDLGCODE, wParam, lParam);
  // lParam may be null when no message is being asked about.
  const MSG* m = reinterpret_cast<const MSG*>(lParam);
  if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
  return code;
}

LRESULT CBitmapButtonEx::OnUpdateUiState(WPARAM wParam, bool& handled) {
  if (HIWORD(wParam) & UISF_HIDEFOCUS) {
    unsigned hide = m_hideFocus;
    // UIS_INITIALIZE leaves the current value.
    if (LOWORD(wParam) == UIS_SET) hide = 1;
    if (LOWORD(wParam) == UIS_CLEAR) hide = 0;
    if (hide != m_hideFocus) {
      m_hideFocus = hide;
      // The cue is drawn only while focused, so only then is a repaint needed.
      if (m_hasFocus) Redraw();
    }
  }
  handled = false;  // the system keeps its own record
  return 0;
}

LRESULT CBitmapButtonEx::OnTimer(UINT_PTR id) {
  if (id == TIMER_REPEAT_DELAY) {
    // The delay timer fires once and is replaced by the repeat timer.
    KillTimer(m_hWnd, TIMER_REPEAT_DELAY);
    if (m_isPressed) {
      SendClick();
      int speed = 0;
      // Keyboard speed 0–31 gives 10000/(10·speed+25) ms: 400 ms at 0, 29 ms at 31.
      UINT ms = SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0) ? 10000 / (10 * speed + 25) : 250;
      SetTimer(m_hWnd, TIMER_REPEAT, ms, nullptr);
    }
  } else if (id == TIMER_REPEAT) {
    // While the cursor is dragged out under capture, the timer keeps running without clicking, so
    // clicks resume on re-entry. After release it stops at its next tick.
    if (m_isPressed)
      SendClick();
    else if (!HasCapture())
      KillTimer(m_hWnd, TIMER_REPEAT);
  }
  return 0;
}

}  // namespace tov
