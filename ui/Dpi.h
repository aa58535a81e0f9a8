#pragma once
// Display scale. The installer is per-monitor DPI aware (its manifest): it
// lays itself out in device pixels at the scale of the monitor it is on,
// from lengths given at 96 DPI (100 %). The calls that say which scale a
// window has exist only on newer systems and are bound at run time.
#include <windows.h>

namespace tov {

constexpr UINT kDefaultDpi = 96;
// Newer than the headers' WINVER: asked of a per-monitor (v2) aware window
// before WM_DPICHANGED, for its size at the new DPI.
constexpr UINT kWmGetDpiScaledSize = 0x02E4;

// A 96-DPI length at `dpi`, rounded half away from zero (MulDiv).
inline int ScaleToDpi(int length, UINT dpi) {
  return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

// The system's DPI: the scale of the primary monitor at log-on.
UINT GetSystemDpi();

// The scale of the monitor the window is on, as the system tells this
// program (the system DPI where the system knows no other).
UINT GetWindowDpi(HWND window);

// Keeps the dialog manager from resizing a per-monitor aware dialog and
// relaying out its controls from the template on a DPI change: the
// installer lays its window out itself. Nothing on systems without it.
void DisableDialogDpiScaling(HWND dialog);

}  // namespace tov
