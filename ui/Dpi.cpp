#include "Dpi.h"

#include "Handles.h"

namespace tov {

namespace {

template <class Fn>
Fn User32(const char* name) {
  // user32 is loaded in every GUI process (and is a known DLL).
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

UINT GetSystemDpi() {
  CScreenDC screen(GetDC(nullptr));
  int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT GetWindowDpi(HWND window) {
  using Fn = UINT(WINAPI*)(HWND);
  static Fn getDpiForWindow = User32<Fn>("GetDpiForWindow");  // Windows 10 1607 on
  UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
  return dpi ? dpi : GetSystemDpi();
}

void DisableDialogDpiScaling(HWND dialog) {
  using Fn = BOOL(WINAPI*)(HWND, int, int);
  constexpr int kDisableAll = 0x0001;  // DDC_DISABLE_ALL
  static Fn setBehavior = User32<Fn>("SetDialogDpiChangeBehavior");  // Windows 10 1703 on
  if (setBehavior) setBehavior(dialog, kDisableAll, kDisableAll);
}

}  // namespace tov
