#include "InstanceMutex.h"

namespace tov {

namespace {

// How long a second start waits for the first installer's window: its
// start, the display's included, takes a fraction of a second on a warm
// machine and more on a cold one. Past this the first is taken for hung.
constexpr DWORD kWindowWaitMs = 5000;
// How often the wait looks for the window.
constexpr DWORD kLookEveryMs = 20;

}  // namespace

void CInstanceMutex::Acquire(const wchar_t* name) {
  m_bFound = false;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
  DWORD error = GetLastError();
  m_mutex.Reset(mutex);
  if (!mutex || error != ERROR_ALREADY_EXISTS) return;
  // Another installer holds the mutex. Its window may not be made yet:
  // wait for it. The mutex comes to this process only when the other has
  // gone (abandoned, or released): then this one is the only one.
  const DWORD began = GetTickCount();
  HWND other = nullptr;
  for (;;) {
    // Found even while hidden (the other installer is installing, or is
    // about to show its window).
    other = FindWindowW(nullptr, name);
    if (other) break;
    DWORD waited = GetTickCount() - began;
    if (waited >= kWindowWaitMs) return;  // the other hangs: go on as the only one
    DWORD step = kWindowWaitMs - waited < kLookEveryMs ? kWindowWaitMs - waited : kLookEveryMs;
    // Abandoned or released: ours now, the other has gone.
    if (WaitForSingleObject(mutex, step) != WAIT_TIMEOUT) return;
  }
  // A window not yet shown comes up in front by itself once its process
  // shows it: it may take the foreground from this process, which the user
  // started last.
  DWORD otherProcess = 0;
  GetWindowThreadProcessId(other, &otherProcess);
  if (otherProcess) AllowSetForegroundWindow(otherProcess);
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
