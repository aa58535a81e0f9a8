/*
 * Makes a memory device context and a bitmap the size of the area, fills it, and lets callers draw
 * in target coordinates; the destructor copies it back in one BitBlt.
 */
#include "OffscreenDC.h"

namespace tov {

COffscreenDC::COffscreenDC(HDC target, const RECT& area, COLORREF fill)
    : m_hDCTarget(target), m_rcArea(area) {
  m_hDC.Reset(CreateCompatibleDC(target));
  // Without the bitmap, Get returns null and the destructor copies nothing.
  if (!m_hDC) return;
  m_hBitmap.Reset(CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top));
  if (!m_hBitmap) return;
  m_hBitmapOld = SelectObject(m_hDC.Get(), m_hBitmap.Get());
  // With the origin at (-left, -top), a point at area.left lands on bitmap column 0.
  SetViewportOrgEx(m_hDC.Get(), -area.left, -area.top, nullptr);
  CGdiObject brush(CreateSolidBrush(fill));
  FillRect(m_hDC.Get(), &area, static_cast<HBRUSH>(brush.Get()));
}

COffscreenDC::~COffscreenDC() {
  // The bitmap is selected out before the members delete it.
  if (m_hBitmap) {
    BitBlt(m_hDCTarget, m_rcArea.left, m_rcArea.top, m_rcArea.right - m_rcArea.left,
           m_rcArea.bottom - m_rcArea.top, m_hDC.Get(), m_rcArea.left, m_rcArea.top, SRCCOPY);
    SelectObject(m_hDC.Get(), m_hBitmapOld);
  }
}

}  // namespace tov
