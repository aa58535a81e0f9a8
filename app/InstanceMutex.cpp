#include "InstanceMutex.h"

namespace tov {

void CInstanceMutex::Acquire(const wchar_t* name) {
  m_bFound = false;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  DWORD error = GetLastError();
  m_mutex.Reset(mutex);
  if (error != ERROR_ALREADY_EXISTS) return;
  // Found even while hidden (the other installer is installing).
  HWND other = FindWindowW(nullptr, name);
  if (!other) return;  // not up yet: this process counts as the only one
  // SW_SHOW would leave a minimised window minimised: bring it back.
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(other);
  BringWindowToTop(other);
  m_bFound = true;
}

void CInstanceMutex::Release() {
  m_mutex.Reset();
  m_bFound = false;
}

}  // namespace tov
