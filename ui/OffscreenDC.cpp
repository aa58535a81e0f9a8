#include "OffscreenDC.h"

namespace tov {

COffscreenDC::COffscreenDC(HDC target, const RECT& area, COLORREF fill)
    : m_hDCTarget(target), m_rcArea(area) {
  m_hDC = CreateCompatibleDC(target);
  if (!m_hDC) return;
  m_hBitmap = CreateCompatibleBitmap(target, area.right - area.left, area.bottom - area.top);
  if (!m_hBitmap) return;
  m_hBitmapOld = SelectObject(m_hDC, m_hBitmap);
  SetViewportOrgEx(m_hDC, -area.left, -area.top, nullptr);
  HBRUSH brush = CreateSolidBrush(fill);
  FillRect(m_hDC, &area, brush);
  DeleteObject(brush);
}

COffscreenDC::~COffscreenDC() {
  if (m_hBitmap) {
    BitBlt(m_hDCTarget, m_rcArea.left, m_rcArea.top, m_rcArea.right - m_rcArea.left,
           m_rcArea.bottom - m_rcArea.top, m_hDC, m_rcArea.left, m_rcArea.top, SRCCOPY);
    SelectObject(m_hDC, m_hBitmapOld);
    DeleteObject(m_hBitmap);
  }
  if (m_hDC) DeleteDC(m_hDC);
}

}  // namespace tov
