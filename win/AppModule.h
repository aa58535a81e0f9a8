#pragma once
// The process's module: its instance (also the module that dialog
// templates, icons and images are loaded from), its main thread and the
// message loop of each thread that registered one.
#include <windows.h>

#include "Array.h"

namespace tov {

class CMessageLoop;

class CAppModule {
 public:
  CAppModule();
  ~CAppModule();
  CAppModule(const CAppModule&) = delete;
  CAppModule& operator=(const CAppModule&) = delete;

  // Records the instance and the calling thread as the main thread.
  HRESULT Init(HINSTANCE hInstance);
  void Term();

  // The program's module: the one given to Init, else the executable.
  HINSTANCE GetModuleInstance() const;
  HINSTANCE GetResourceInstance() const { return GetModuleInstance(); }
  DWORD GetMainThreadId() const { return m_dwMainThreadId; }

  // The calling thread's loop. Add fails if the thread has one already.
  bool AddMessageLoop(CMessageLoop* loop);
  bool RemoveMessageLoop();
  CMessageLoop* GetMessageLoop() const;

 private:
  struct LoopEntry {
    DWORD threadId;
    CMessageLoop* loop;
  };
  HINSTANCE m_hInst = nullptr;
  DWORD m_dwMainThreadId = 0;
  mutable CRITICAL_SECTION m_lock;
  CSimpleArray<LoopEntry> m_loops;
};

// The one module object, built before the entry point runs.
extern CAppModule g_appModule;

}  // namespace tov
