/*
 * Pumps a thread's messages: filters may consume each message before it is translated and
 * dispatched, and idle handlers run once whenever the queue empties after a message that re-arms
 * idle.
 */
#include "MessageLoop.h"

namespace tov {

bool CMessageLoop::IsIdleMessage(const MSG& msg) {
  // Messages that come steadily on their own do not re-arm the idle phase.
  switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case 0x0118:  // the system's caret-blink timer
      return false;
  }
  return true;
}

bool CMessageLoop::PreTranslate(MSG* pMsg) {
  // Walks backwards so the most recently added filter sees the message first; null slots are
  // skipped.
  for (int i = m_aMsgFilter.GetSize() - 1; i >= 0; --i)
    if (m_aMsgFilter[i] && m_aMsgFilter[i]->PreTranslateMessage(pMsg)) return true;
  return false;
}

int CMessageLoop::Run() {
  bool idle = true;
  for (;;) {
    // Clearing idle after one pass keeps the handlers from running again until a re-arming message
    // arrives.
    while (idle && !PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE)) {
      for (int i = 0; i < m_aIdleHandler.GetSize(); ++i)
        if (m_aIdleHandler[i]) m_aIdleHandler[i]->OnIdle();
      idle = false;
    }
    BOOL got = GetMessageW(&m_msg, nullptr, 0, 0);
    if (got == -1) continue;
    if (!got) break;
    if (!PreTranslate(&m_msg)) {
      TranslateMessage(&m_msg);
      DispatchMessageW(&m_msg);
    }
    if (IsIdleMessage(m_msg)) idle = true;
  }
  return static_cast<int>(m_msg.wParam);
}

}  // namespace tov
