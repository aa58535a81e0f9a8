#pragma once
// Window objects. A window's messages are routed to the C++ object that owns
// it: the object is stored with the window when the window is created (or
// when an existing control is taken over) and a common window procedure
// hands each message to the object's message map (MessageMap.h). Messages
// the map leaves alone go to the default procedure: DefWindowProcW for our
// own window classes, the replaced procedure for a taken-over control.
//
// UI objects live on one thread each; nothing here is thread-safe except the
// class registration.
#include <windows.h>

#include "MessageMap.h"

namespace tov {

// Registers a window class once per process: safe from any thread, and a
// second call for a class name that exists already succeeds without
// registering again. Class names must therefore be unique per procedure.
bool RegisterWindowClassOnce(const WNDCLASSEXW& wc);

class CWindowImplBase : public CMessageMap {
 public:
  CWindowImplBase() = default;
  CWindowImplBase(const CWindowImplBase&) = delete;
  CWindowImplBase& operator=(const CWindowImplBase&) = delete;
  // A taken-over control that is still alive gets its procedure back.
  virtual ~CWindowImplBase();

  HWND m_hWnd = nullptr;

  // Takes over an existing window (typically a dialog's control): from now
  // on every message of it reaches this object's map first, the rest goes
  // to the procedure it had. False when the object already has a window,
  // the window already belongs to an object, or its procedure could not be
  // replaced; nothing changes then.
  bool SubclassWindow(HWND hWnd);
  // Gives a taken-over window its procedure back, if ours is still the one
  // installed, and forgets it. Returns the window.
  HWND UnsubclassWindow();

  // Passes a message to the default procedure (see above).
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The message being handled, or null outside message handling.
  const MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

  // The object that owns a window of ours, or null.
  static CWindowImplBase* FromHandle(HWND hWnd);

 protected:
  // Runs after the window's last message (WM_NCDESTROY) has been handled,
  // when m_hWnd is already null. The object may delete itself here.
  virtual void OnFinalMessage(HWND) {}

  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // The object whose window is being created on this thread: the window
  // procedure binds the first message of a new window to it, so even the
  // messages before WM_NCCREATE reach the object.
  void BeginCreate();
  void EndCreate();

  // Routes one message to the map; `callDefault` decides whether an
  // unhandled message goes to DefWindowProc (windows) or back to the
  // system (dialogs). True when the map handled it.
  bool Route(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
             bool callDefault);
  // The object of a window, binding a window being created to its object.
  static CWindowImplBase* Bind(HWND hWnd);

 private:
  void Unbind(HWND hWnd);

  WNDPROC m_pfnSuperWindowProc = ::DefWindowProcW;
  const MSG* m_pCurrentMsg = nullptr;
  bool m_bSubclassed = false;
  bool m_bDestroyed = false;  // WM_NCDESTROY seen; detach once no message is in progress
};

// A window of our own class. T may hide GetWndClassName() to name its
// class (names must be unique per program) and ModifyWndClass() to change
// the class's style, cursor or brush.
template <class T>
class CWindowImpl : public CWindowImplBase {
 public:
  static const wchar_t* GetWndClassName() { return L"TovWindow"; }
  static void ModifyWndClass(WNDCLASSEXW&) {}

  // Creates the window (HWND_MESSAGE as parent gives a message-only
  // window). Null on failure or when the object has a window already.
  HWND Create(HWND hWndParent, const wchar_t* windowName = nullptr, DWORD style = 0,
              DWORD exStyle = 0, const RECT* rect = nullptr, HMENU menuOrId = nullptr,
              void* createParam = nullptr) {
    if (m_hWnd) return nullptr;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = T::GetWndClassName();
    T::ModifyWndClass(wc);
    if (!RegisterWindowClassOnce(wc)) return nullptr;
    RECT r = rect ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    int w = rect ? r.right - r.left : CW_USEDEFAULT;
    int h = rect ? r.bottom - r.top : CW_USEDEFAULT;
    BeginCreate();
    HWND hWnd = CreateWindowExW(exStyle, wc.lpszClassName, windowName, style, r.left, r.top, w,
                                h, hWndParent, menuOrId, wc.hInstance, createParam);
    EndCreate();
    return hWnd;
  }
};

}  // namespace tov
