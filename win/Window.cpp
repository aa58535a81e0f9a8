#include "Window.h"

namespace tov {

namespace {

// The object lives in a window property: free for any window class,
// including controls we take over, unlike the class's own extra bytes.
constexpr const wchar_t* kObjectProp = L"TovWindowObject";

SRWLOCK g_classLock = SRWLOCK_INIT;

// The object whose window this thread is creating (see BeginCreate), kept
// in a TLS slot of our own: the compiler's thread_local would bring in the
// runtime's emulated TLS and a pthreads library with it.
INIT_ONCE g_creatingOnce = INIT_ONCE_STATIC_INIT;
DWORD g_creatingSlot = TLS_OUT_OF_INDEXES;

BOOL CALLBACK AllocCreatingSlot(PINIT_ONCE, PVOID, PVOID*) {
  g_creatingSlot = TlsAlloc();
  return TRUE;
}

CWindowImplBase* Creating() {
  InitOnceExecuteOnce(&g_creatingOnce, AllocCreatingSlot, nullptr, nullptr);
  if (g_creatingSlot == TLS_OUT_OF_INDEXES) return nullptr;
  return static_cast<CWindowImplBase*>(TlsGetValue(g_creatingSlot));
}

void SetCreating(CWindowImplBase* window) {
  InitOnceExecuteOnce(&g_creatingOnce, AllocCreatingSlot, nullptr, nullptr);
  if (g_creatingSlot != TLS_OUT_OF_INDEXES) TlsSetValue(g_creatingSlot, window);
}

}  // namespace

bool RegisterWindowClassOnce(const WNDCLASSEXW& wc) {
  AcquireSRWLockExclusive(&g_classLock);
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  bool ok = GetClassInfoExW(wc.hInstance, wc.lpszClassName, &existing) ||
            RegisterClassExW(&wc) != 0;
  ReleaseSRWLockExclusive(&g_classLock);
  return ok;
}

CWindowImplBase::~CWindowImplBase() {
  if (m_hWnd && m_bSubclassed && IsWindow(m_hWnd)) UnsubclassWindow();
}

CWindowImplBase* CWindowImplBase::FromHandle(HWND hWnd) {
  return static_cast<CWindowImplBase*>(GetPropW(hWnd, kObjectProp));
}

void CWindowImplBase::BeginCreate() { SetCreating(this); }
void CWindowImplBase::EndCreate() { SetCreating(nullptr); }

CWindowImplBase* CWindowImplBase::Bind(HWND hWnd) {
  CWindowImplBase* self = FromHandle(hWnd);
  if (self) return self;
  self = Creating();
  if (!self) return nullptr;
  SetCreating(nullptr);
  if (!SetPropW(hWnd, kObjectProp, self)) return nullptr;
  self->m_hWnd = hWnd;
  return self;
}

bool CWindowImplBase::SubclassWindow(HWND hWnd) {
  if (m_hWnd || !IsWindow(hWnd) || FromHandle(hWnd)) return false;
  if (!SetPropW(hWnd, kObjectProp, this)) return false;
  SetLastError(0);
  auto prev = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
  if (!prev && GetLastError() != 0) {
    RemovePropW(hWnd, kObjectProp);
    return false;
  }
  m_pfnSuperWindowProc = prev ? prev : ::DefWindowProcW;
  m_hWnd = hWnd;
  m_bSubclassed = true;
  m_bDestroyed = false;
  return true;
}

HWND CWindowImplBase::UnsubclassWindow() {
  HWND hWnd = m_hWnd;
  if (!hWnd || !m_bSubclassed) return nullptr;
  if (GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WindowProc))
    SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
  RemovePropW(hWnd, kObjectProp);
  m_pfnSuperWindowProc = ::DefWindowProcW;
  m_bSubclassed = false;
  m_hWnd = nullptr;
  return hWnd;
}

LRESULT CWindowImplBase::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(m_pfnSuperWindowProc, m_hWnd, msg, wParam, lParam);
}

void CWindowImplBase::Unbind(HWND hWnd) {
  if (m_bSubclassed &&
      GetWindowLongPtrW(hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&WindowProc))
    SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
  RemovePropW(hWnd, kObjectProp);
}

bool CWindowImplBase::Route(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                            LRESULT& result, bool callDefault) {
  MSG current = {hWnd, msg, wParam, lParam, 0, {0, 0}};
  const MSG* outer = m_pCurrentMsg;
  m_pCurrentMsg = &current;
  result = 0;
  bool handled = ProcessWindowMessage(hWnd, msg, wParam, lParam, result);
  if (!handled && callDefault) result = DefWindowProc(msg, wParam, lParam);
  m_pCurrentMsg = outer;

  if (msg == WM_NCDESTROY) {
    // The window is gone: its procedure goes back and the object lets go
    // of it at once, so no later message can find the object.
    Unbind(hWnd);
    m_bDestroyed = true;
  }
  if (m_bDestroyed && !outer) {
    // Forget the window only when no message of it is still being handled
    // further up the stack (DestroyWindow from a handler).
    m_bDestroyed = false;
    m_bSubclassed = false;
    m_pfnSuperWindowProc = ::DefWindowProcW;
    m_hWnd = nullptr;
    OnFinalMessage(hWnd);
  }
  return handled;
}

LRESULT CALLBACK CWindowImplBase::WindowProc(HWND hWnd, UINT msg, WPARAM wParam,
                                             LPARAM lParam) {
  CWindowImplBase* self = Bind(hWnd);
  if (!self) return ::DefWindowProcW(hWnd, msg, wParam, lParam);
  LRESULT result;
  self->Route(hWnd, msg, wParam, lParam, result, true);
  return result;
}

}  // namespace tov
