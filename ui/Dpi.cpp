/*
 * Finds the display scale: the screen's LOGPIXELSY, falling back to 96 DPI, or a window's own DPI
 * through GetDpiForWindow where the system has it.
 */
#include "Dpi.h"

#include "Handles.h"
#include "SystemLibrary.h"

namespace tov {

UINT GetSystemDpi() {
  CScreenDC screen(GetDC(nullptr));
  int dpi = screen ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

UINT GetWindowDpi(HWND window) {
  using Fn = UINT(WINAPI*)(HWND);
  // Windows 10 1607 on.
  static Fn getDpiForWindow = BindSystemFunction<Fn>(L"user32.dll", "GetDpiForWindow");
  // A zero answer, a null window or a missing function all fall back to the system DPI.
  UINT dpi = getDpiForWindow && window ? getDpiForWindow(window) : 0;
  return dpi ? dpi : GetSystemDpi();
}

void DisableDialogDpiScaling(HWND dialog) {
  using Fn = BOOL(WINAPI*)(HWND, int, int);
  constexpr int kDisableAll = 0x0001;  // DDC_DISABLE_ALL
  // Windows 10 1703 on.
  static Fn setBehavior = BindSystemFunction<Fn>(L"user32.dll", "SetDialogDpiChangeBehavior");
  if (setBehavior) setBehavior(dialog, kDisableAll, kDisableAll);
}

}  // namespace tov
