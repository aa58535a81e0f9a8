/*
 * Defines the single module object and keeps, under one critical section, the instance, the main
 * thread id and a list pairing each thread id with the message loop it registered. Each loop
 * method looks up the calling thread's own entry, so a thread can only add, remove or read its own
 * loop.
 */
#include "AppModule.h"

namespace tov {

CAppModule g_appModule;

namespace {
// Scoped hold of a critical section.
class CLock {
 public:
  explicit CLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
  ~CLock() { LeaveCriticalSection(&m_cs); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
};
}  // namespace

CAppModule::CAppModule() { InitializeCriticalSection(&m_lock); }
CAppModule::~CAppModule() { DeleteCriticalSection(&m_lock); }

HRESULT CAppModule::Init(HINSTANCE hInstance) {
  CLock lock(m_lock);
  m_hInst = hInstance;
  m_dwMainThreadId = GetCurrentThreadId();
  // Init and Term both drop every registered entry; the loop objects themselves are not freed
  // here.
  m_loops.RemoveAll();
  return S_OK;
}

void CAppModule::Term() {
  CLock lock(m_lock);
  m_loops.RemoveAll();
}

HINSTANCE CAppModule::GetModuleInstance() const {
  // Before Init, or with a null instance, this falls back to the executable's module handle.
  return m_hInst ? m_hInst : GetModuleHandleW(nullptr);
}

bool CAppModule::AddMessageLoop(CMessageLoop* loop) {
  CLock lock(m_lock);
  DWORD id = GetCurrentThreadId();
  for (int i = 0; i < m_loops.GetSize(); ++i)
    if (m_loops[i].threadId == id) return false;
  return m_loops.Add(LoopEntry{id, loop});
}

bool CAppModule::RemoveMessageLoop() {
  CLock lock(m_lock);
  DWORD id = GetCurrentThreadId();
  for (int i = 0; i < m_loops.GetSize(); ++i) {
    if (m_loops[i].threadId == id) {
      m_loops.RemoveAt(i);
      return true;
    }
  }
  return false;
}

CMessageLoop* CAppModule::GetMessageLoop() const {
  CLock lock(m_lock);
  DWORD id = GetCurrentThreadId();
  for (int i = 0; i < m_loops.GetSize(); ++i)
    if (m_loops[i].threadId == id) return m_loops[i].loop;
  return nullptr;
}

}  // namespace tov
