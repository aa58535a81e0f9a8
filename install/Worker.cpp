#include "Worker.h"

#include <objbase.h>

#include <new>

#include "Handles.h"
#include "Product.h"
#include "UtilWindow.h"

namespace tov {

namespace {

// How long StartWorkerThread waits for the utility window. Only a worker
// that cannot come up at all makes it wait this long.
constexpr DWORD kWorkerReadyTimeoutMs = 10000;

// The framework's default style for a child window.
constexpr DWORD kUtilWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Written once by the worker, read by the UI thread.
CUtilWindow* volatile g_pUtilWindow = nullptr;
volatile LONG g_started = 0;

DWORD WINAPI WorkerThread(void* param) {
  CHandle ready(param);  // ours (may be null): closed here once signalled
  CoInitialize(nullptr);

  CUtilWindow* window = new (std::nothrow) CUtilWindow;
  if (window) {
    InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_pUtilWindow), window);
    RECT rect = {0, 0, 1, 1};
    // Staging is the first thing the loop does: posted before the loop
    // starts and before anyone can know the window.
    if (window->Create(HWND_MESSAGE, nullptr, kUtilWindowStyle, 0, &rect))
      PostMessageW(window->m_hWnd, WM_PREPARE_FILES, 0, 0);
  }
  if (ready) {
    SetEvent(ready.Get());
    ready.Reset();
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  CoUninitialize();
  return 0;
}

}  // namespace

void StartWorkerThread() {
  if (InterlockedExchange(&g_started, 1)) return;
  CHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The worker gets a handle of its own to signal: if we stop waiting, ours
  // is closed while the worker may still use its copy.
  // Without an event the worker still starts; there is then nothing to wait on.
  CHandle workerCopy;
  if (ready && !DuplicateHandle(GetCurrentProcess(), ready.Get(), GetCurrentProcess(),
                                workerCopy.Put(), 0, FALSE, DUPLICATE_SAME_ACCESS))
    ready.Reset();
  CHandle thread(CreateThread(nullptr, 0, WorkerThread, workerCopy.Get(), 0, nullptr));
  if (!thread) return;
  workerCopy.Release();  // the worker's now
  if (ready) {
    // Also stop waiting if the thread ends without signalling.
    HANDLE waits[2] = {ready.Get(), thread.Get()};
    WaitForMultipleObjects(2, waits, FALSE, kWorkerReadyTimeoutMs);
  }
}

HWND GetUtilWindowHandle() {
  CUtilWindow* window = static_cast<CUtilWindow*>(
      InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_pUtilWindow),
                                        nullptr, nullptr));
  return window ? window->m_hWnd : nullptr;
}

}  // namespace tov
