#pragma once
// A thread's message loop with message filters (for dialog keyboard
// navigation) and idle handlers.
#include <windows.h>

#include "Array.h"

namespace tov {

class CMessageFilter {
 public:
  // True when the filter consumed the message: it is then neither
  // translated nor dispatched.
  virtual bool PreTranslateMessage(MSG* pMsg) = 0;

 protected:
  ~CMessageFilter() = default;
};

class CIdleHandler {
 public:
  virtual bool OnIdle() = 0;

 protected:
  ~CIdleHandler() = default;
};

class CMessageLoop {
 public:
  // Filters are offered each message newest first. False when memory ran out.
  bool AddMessageFilter(CMessageFilter* filter) { return m_aMsgFilter.Add(filter); }
  bool AddIdleHandler(CIdleHandler* handler) { return m_aIdleHandler.Add(handler); }
  void RemoveAll() {
    m_aMsgFilter.RemoveAll();
    m_aIdleHandler.RemoveAll();
  }

  // Runs until WM_QUIT and returns its wParam. A GetMessageW error is
  // retried.
  int Run();

 private:
  bool PreTranslate(MSG* pMsg);
  static bool IsIdleMessage(const MSG& msg);

  CSimpleArray<CMessageFilter*> m_aMsgFilter;
  CSimpleArray<CIdleHandler*> m_aIdleHandler;
  MSG m_msg = {};
};

}  // namespace tov
