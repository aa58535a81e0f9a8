#pragma once
// Drawing into an off-screen bitmap that reaches the target device context
// in one copy when the object goes: a window painted this way never shows a
// half-drawn state.
#include <windows.h>

#include "Handles.h"

namespace tov {

class COffscreenDC {
 public:
  // A buffer for `area` (in the target's logical coordinates), started in
  // `fill` so that nothing undefined can show through.
  COffscreenDC(HDC target, const RECT& area, COLORREF fill);
  // Copies the buffer to the target and frees it.
  ~COffscreenDC();
  COffscreenDC(const COffscreenDC&) = delete;
  COffscreenDC& operator=(const COffscreenDC&) = delete;

  // Where to draw; null if the buffer could not be made (then nothing is
  // copied).
  HDC Get() const { return m_hBitmap ? m_hDC.Get() : nullptr; }

 private:
  // The bitmap is declared after the device context, so it goes first.
  CMemoryDC m_hDC;
  HDC m_hDCTarget = nullptr;
  RECT m_rcArea = {};
  CBitmap m_hBitmap;
  HGDIOBJ m_hBitmapOld = nullptr;
};

}  // namespace tov
