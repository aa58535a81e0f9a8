#pragma once
// The install engine's worker thread: a COM apartment with the hidden
// utility window, which stages the payload as soon as it runs and installs
// when the installer window asks (WM_START_INSTALL, wParam: that window).
#include <windows.h>

namespace tov {

// Starts the worker thread (once per process; later calls do nothing).
// Returns once the utility window exists and the staging request is queued
// to it, so that a request posted after this returns is always handled, and
// handled after staging. Waits at most a few seconds for a worker that does
// not come up; the thread itself is never waited for again.
void StartWorkerThread();

// The utility window: the target of WM_START_INSTALL. Null before the
// worker has made it, or if it could not be made.
HWND GetUtilWindowHandle();

}  // namespace tov
