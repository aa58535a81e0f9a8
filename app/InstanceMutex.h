#pragma once
// One installer at a time: a named mutex with the installer's title, and,
// when it exists already, the running installer's window brought to front.
#include <windows.h>

#include "Handles.h"

namespace tov {

class CInstanceMutex {
 public:
  // Creates (and owns) the mutex `name`. If it existed, waits a few
  // seconds at most for a top-level window titled `name`; once one is
  // found, it comes to the front and Found() is true. Otherwise this process
  // counts as the only one: when the mutex came to it in the wait (its
  // owner has gone) or the wait ran out. A failed CreateMutexW counts as no
  // other instance.
  void Acquire(const wchar_t* name);
  // Closes the mutex (if held) and forgets Found().
  void Release();

  // Another installer was running and its window was brought to the front.
  bool Found() const { return m_bFound; }

 private:
  bool m_bFound = false;
  CHandle m_mutex;  // empty before Acquire, after Release, or when it failed
};

}  // namespace tov
