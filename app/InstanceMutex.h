#pragma once
// One installer at a time: a named mutex with the installer's title, and,
// when it exists already, the running installer's window brought to front.
#include <windows.h>

namespace tov {

class CInstanceMutex {
 public:
  CInstanceMutex() = default;
  ~CInstanceMutex() { Release(); }
  CInstanceMutex(const CInstanceMutex&) = delete;
  CInstanceMutex& operator=(const CInstanceMutex&) = delete;

  // Creates (and owns) the mutex `name`. If it existed and a top-level
  // window titled `name` is found, that window comes to the front and
  // m_bFound is set. A failed CreateMutexW counts as no other instance.
  void Acquire(const wchar_t* name);
  void Release();

  bool m_bFound = false;
  HANDLE m_hMutex = nullptr;
};

}  // namespace tov
