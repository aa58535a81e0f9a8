// The image button's click logic in hover mode, driven by messages: one
// click for a release inside, none after dragging out, two for a double
// click; the keys of a push button (space, Enter); while the parent handles
// the click the button holds the capture and shows its pressed image.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "BitmapButtonEx.h"
#include "Window.h"

using namespace tov;

namespace {

constexpr int kId = 1000;
constexpr int kCx = 40, kCy = 20;
const COLORREF kColours[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};

// Four opaque one-colour images: 0 red, 1 green, 2 blue, 3 grey.
HIMAGELIST MakeImages() {
  HIMAGELIST list = ImageList_Create(kCx, kCy, ILC_COLOR24, 4, 0);
  HDC screen = GetDC(nullptr);
  HBITMAP strip = CreateCompatibleBitmap(screen, kCx * 4, kCy);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, strip);
  for (int i = 0; i < 4; ++i) {
    HBRUSH b = CreateSolidBrush(kColours[i]);
    RECT r = {i * kCx, 0, (i + 1) * kCx, kCy};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  return list;
}

// Every pixel the button paints now (through WM_PRINTCLIENT), row by row.
std::vector<COLORREF> Face(HWND button) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, kCx, kCy);
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(button, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  std::vector<COLORREF> face;
  for (int y = 0; y < kCy; ++y)
    for (int x = 0; x < kCx; ++x) face.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return face;
}

// The colour the button paints now in its middle.
COLORREF Shown(HWND button) { return Face(button)[kCy / 2 * kCx + kCx / 2]; }

class CParent : public CWindowImpl<CParent> {
 public:
  static const wchar_t* GetWndClassName() { return L"TovButtonTestParent"; }
  int m_clicks = 0;
  bool m_captureDuringClick = false;
  COLORREF m_shownDuringClick = 0;

  bool ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
    if (msg != WM_COMMAND || LOWORD(wp) != kId || HIWORD(wp) != BN_CLICKED) return false;
    HWND button = reinterpret_cast<HWND>(lp);
    ++m_clicks;
    m_captureDuringClick = GetCapture() == button;
    m_shownDuringClick = Shown(button);
    r = 0;
    return true;
  }
};

class HoverButton : public ::testing::Test {
 protected:
  void SetUp() override {
    RECT r = {0, 0, 200, 100};
    ASSERT_TRUE(parent.Create(nullptr, L"parent", WS_POPUP, 0, &r));
    HWND h = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10,
                             kCx, kCy, parent.m_hWnd, reinterpret_cast<HMENU>(kId),
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(button.AttachToControl(h));
    button.SetSkinStyle(CBitmapButtonEx::BBX_HOVER);
    button.SetImageStrip(CImageList(MakeImages()));
    button.SetStateImages(0, 2, 1, 0);
  }
  void TearDown() override { DestroyWindow(parent.m_hWnd); }

  LRESULT Send(UINT msg, int x = 5, int y = 5, WPARAM wp = 0) {
    return SendMessageW(button.m_hWnd, msg, wp, MAKELPARAM(x, y));
  }

  CParent parent;
  CBitmapButtonEx button;
};

TEST_F(HoverButton, ReleaseInsideClicksOnceWhilePressedAndCaptured) {
  EXPECT_EQ(Shown(button.m_hWnd), kColours[0]);
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), button.m_hWnd);
  EXPECT_EQ(Shown(button.m_hWnd), kColours[2]) << "pressed image";
  Send(WM_LBUTTONUP);
  EXPECT_EQ(parent.m_clicks, 1);
  EXPECT_TRUE(parent.m_captureDuringClick);
  EXPECT_EQ(parent.m_shownDuringClick, kColours[2]);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_NE(Shown(button.m_hWnd), kColours[2]) << "released: no longer pressed";
}

TEST_F(HoverButton, DraggingOutShowsNormalAndReleasingThereClicksNothing) {
  Send(WM_MOUSEMOVE);
  EXPECT_EQ(Shown(button.m_hWnd), kColours[1]) << "hot under the cursor";
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Send(WM_MOUSEMOVE, 150, 5, MK_LBUTTON);
  EXPECT_EQ(Shown(button.m_hWnd), kColours[0]) << "normal, not hot, out there";
  Send(WM_MOUSEMOVE, 5, 5, MK_LBUTTON);
  EXPECT_EQ(Shown(button.m_hWnd), kColours[2]) << "pressed again back inside";
  Send(WM_MOUSEMOVE, -30, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP, -30, 5);
  EXPECT_EQ(parent.m_clicks, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Dragged out and back in while held, then released: the button is hot
// again, and the hot image goes when the cursor leaves. The system reports
// the leave only for a window under the cursor: shown here, with the real
// cursor over the button and then moved away.
TEST_F(HoverButton, HotAfterDraggingBackInEndsWhenTheCursorLeaves) {
  SetWindowPos(parent.m_hWnd, HWND_TOPMOST, 100, 100, 200, 100, SWP_SHOWWINDOW);
  POINT inside = {15, 15};
  ClientToScreen(button.m_hWnd, &inside);
  SetCursorPos(inside.x, inside.y);
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Send(WM_MOUSEMOVE, 150, 5, MK_LBUTTON);
  Send(WM_MOUSEMOVE, 5, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP);
  EXPECT_EQ(parent.m_clicks, 1);
  EXPECT_EQ(Shown(button.m_hWnd), kColours[1]) << "hot after the release inside";

  SetCursorPos(inside.x + 400, inside.y + 400);
  DWORD start = GetTickCount();
  while (Shown(button.m_hWnd) == kColours[1] && GetTickCount() - start < 3000) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(20);
  }
  EXPECT_EQ(Shown(button.m_hWnd), kColours[0]) << "the hot image stuck";
}

TEST_F(HoverButton, DoubleClickGivesTwoClicks) {
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP);
  Send(WM_LBUTTONDBLCLK, 5, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP);
  EXPECT_EQ(parent.m_clicks, 2);
}

// The keys as a push button takes them: space shows the pressed image while
// held and clicks on release, unless the focus went meanwhile; Enter clicks
// at once. A held key's repeats (bit 30) click nothing more.
TEST_F(HoverButton, SpaceClicksOnReleaseEnterAtOnce) {
  constexpr LPARAM kRepeat = 1 << 30;
  struct Key {
    UINT msg;
    WPARAM vk;
    LPARAM lp;
  };
  const Key spaceDown = {WM_KEYDOWN, VK_SPACE, 0}, spaceRepeat = {WM_KEYDOWN, VK_SPACE, kRepeat},
            spaceUp = {WM_KEYUP, VK_SPACE, 0}, enterDown = {WM_KEYDOWN, VK_RETURN, 0},
            enterRepeat = {WM_KEYDOWN, VK_RETURN, kRepeat}, enterUp = {WM_KEYUP, VK_RETURN, 0},
            focusGone = {WM_KILLFOCUS, 0, 0};
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int clicks;
    COLORREF shown;  // afterwards
  };
  const Case cases[] = {
      {"space held", {spaceDown, spaceRepeat}, 0, kColours[2]},
      {"space released", {spaceUp}, 1, kColours[0]},  // the held press above ends
      {"space pressed", {spaceDown, spaceRepeat, spaceUp}, 1, kColours[0]},
      {"focus gone while held", {spaceDown, focusGone, spaceUp}, 0, kColours[0]},
      {"space released alone", {spaceUp}, 0, kColours[0]},
      {"enter", {enterDown}, 1, kColours[0]},
      {"enter held", {enterDown, enterRepeat, enterRepeat, enterUp}, 1, kColours[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parent.m_clicks = 0;
    for (const Key& k : c.keys) SendMessageW(button.m_hWnd, k.msg, k.vk, k.lp);
    EXPECT_EQ(parent.m_clicks, c.clicks);
    EXPECT_EQ(Shown(button.m_hWnd), c.shown);
  }
}

// A button whose images carry the caption has its text only as its name:
// with or without one it paints the same. A plain button draws it.
TEST_F(HoverButton, TextInImagesIsNotDrawn) {
  SendMessageW(button.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  auto faceWith = [&](const wchar_t* text) {
    SetWindowTextW(button.m_hWnd, text);
    return Face(button.m_hWnd);
  };
  button.SetSkinStyle(CBitmapButtonEx::BBX_HOVER | CBitmapButtonEx::BBX_TEXT_IN_IMAGES);
  EXPECT_TRUE(faceWith(L"") == faceWith(L"MMMM"));
  button.SetSkinStyle(CBitmapButtonEx::BBX_HOVER);
  EXPECT_FALSE(faceWith(L"") == faceWith(L"MMMM"));
}

TEST_F(HoverButton, DisabledShowsItsSlotAndTooltipTextCanBeCleared) {
  button.SetStateImages(0, 2, 1, 3);
  EnableWindow(button.m_hWnd, FALSE);
  EXPECT_EQ(Shown(button.m_hWnd), kColours[3]);
  EXPECT_TRUE(button.SetTooltip(L"tip"));
  EXPECT_TRUE(button.SetTooltip(nullptr));
}

// Whatever kind of button the control was made as, it becomes owner-drawn
// (the button type is one value, not a set of flags: OR-ed in, it would
// make 0xF of a radio button, a group box or a split button), and its other
// style bits stay.
TEST(BitmapButton, TakesOverAnyKindOfButtonAsOwnerDrawn) {
  CParent parent;
  RECT r = {0, 0, 200, 100};
  ASSERT_TRUE(parent.Create(nullptr, L"parent", WS_POPUP, 0, &r));
  const DWORD kOther = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_MULTILINE;
  for (DWORD type : {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_RADIOBUTTON,
                     BS_GROUPBOX, BS_SPLITBUTTON, BS_COMMANDLINK, BS_OWNERDRAW}) {
    HWND h = CreateWindowExW(0, L"BUTTON", L"", kOther | type, 10, 10, kCx, kCy, parent.m_hWnd,
                             reinterpret_cast<HMENU>(kId), GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(h) << type;
    CBitmapButtonEx button;
    ASSERT_TRUE(button.AttachToControl(h)) << type;
    DWORD style = GetWindowLongW(h, GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, DWORD(BS_OWNERDRAW)) << "made as type " << type;
    EXPECT_EQ(style & ~BS_TYPEMASK, kOther) << "made as type " << type;
    DestroyWindow(h);
  }
  DestroyWindow(parent.m_hWnd);
}

}  // namespace
