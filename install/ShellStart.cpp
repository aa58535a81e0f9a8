#include "ShellStart.h"

#include <exdisp.h>
#include <new>
#include <servprov.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "ComIds.h"
#include "FileUtils.h"
#include "Format.h"
#include "Handles.h"

namespace tov {

namespace {

// What the lookup found: the shell's dispatch object, held together with
// the objects the lookup went through to reach it. Letting go of each of
// those is a call into the shell; held here, they go when the dispatch
// object goes, after the starts, so the first start does not wait for them.
class CFoundShell final : public IUnknown {
 public:
  CComPtr<IShellWindows> windows;
  CComPtr<IDispatch> desktop;
  CComPtr<IServiceProvider> services;
  CComPtr<IShellBrowser> browser;
  CComPtr<IShellView> view;
  CComPtr<IDispatch> background;
  CComPtr<IShellFolderViewDual> folderView;
  CComPtr<IDispatch> application;
  CComPtr<IShellDispatch2> shell;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, kIidUnknown)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IUnknown*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG refs = InterlockedDecrement(&m_refs);
    if (!refs) delete this;
    return refs;
  }

 private:
  volatile LONG m_refs = 1;
};

// Takes `found` from the shell windows object to the shell's dispatch
// object. False if any step fails.
bool LookUp(CFoundShell& found) {
  // The object the shell registers from its own process. Allowing an
  // in-process server as well makes COM try one first, which under Wine
  // loads the browser's DLLs (ieframe, urlmon, wininet) for nothing.
  if (FAILED(CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_LOCAL_SERVER, kIidShellWindows,
                              found.windows.PutVoid())))
    return false;

  // The desktop's own window: its location is the desktop folder.
  VARIANT location = {};
  location.vt = VT_I4;
  location.lVal = CSIDL_DESKTOP;
  VARIANT root = {};
  LONG hwnd = 0;
  if (found.windows->FindWindowSW(&location, &root, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                                  reinterpret_cast<IDispatch**>(found.desktop.PutVoid())) != S_OK ||
      !found.desktop)
    return false;

  return SUCCEEDED(found.desktop->QueryInterface(kIidServiceProvider, found.services.PutVoid())) &&
         SUCCEEDED(found.services->QueryService(kSidTopLevelBrowser, kIidShellBrowser,
                                                found.browser.PutVoid())) &&
         SUCCEEDED(found.browser->QueryActiveShellView(
             reinterpret_cast<IShellView**>(found.view.PutVoid()))) &&
         found.view &&
         SUCCEEDED(found.view->GetItemObject(SVGIO_BACKGROUND, kIidDispatch,
                                             found.background.PutVoid())) &&
         SUCCEEDED(found.background->QueryInterface(kIidShellFolderViewDual,
                                                    found.folderView.PutVoid())) &&
         SUCCEEDED(found.folderView->get_Application(
             reinterpret_cast<IDispatch**>(found.application.PutVoid()))) &&
         found.application &&
         SUCCEEDED(found.application->QueryInterface(kIidShellDispatch2, found.shell.PutVoid()));
}

// The shell's dispatch object, by the way in ShellStart.h, in a
// CFoundShell (one reference, the caller's). Null if any step fails.
IUnknown* FindShell() {
  auto* found = new (std::nothrow) CFoundShell;
  if (found && !LookUp(*found)) {
    found->Release();
    return nullptr;
  }
  return found;
}

bool ShellExecuteWith(IShellDispatch2* shell, const wchar_t* path, int show) {
  // In the program's folder, as its links start it.
  wchar_t folderPath[MAX_PATH];
  if (!FormatW(folderPath, L"%s", path) || !PathRemoveFileSpecW(folderPath)) return false;
  CBstr file(SysAllocString(path));
  CBstr folderName(SysAllocString(folderPath));
  if (!file || !folderName) return false;
  VARIANT none = {};  // no arguments, the default verb
  VARIANT folder = {};
  folder.vt = VT_BSTR;
  folder.bstrVal = folderName.Get();
  VARIANT showCommand = {};
  showCommand.vt = VT_I4;
  showCommand.lVal = show;
  return SUCCEEDED(shell->ShellExecute(file.Get(), none, folder, none, showCommand));
}

bool ExecuteThroughShell(IUnknown* shell, const wchar_t* path, int show) {
  return ShellExecuteWith(static_cast<CFoundShell*>(shell)->shell.Get(), path, show);
}
constexpr ShellSteps kShellSteps = {FindShell, ExecuteThroughShell};

// The bounds of the process's starter. A lookup takes a few calls into the
// shell, a start one, each well under a second on a busy machine; a shell
// that takes longer is taken for hung.
constexpr DWORD kFindTimeoutMs = 3000;
constexpr DWORD kExecuteTimeoutMs = 3000;

// The shell thread's one request: a posted thread message whose lParam is a
// Request. Messages to windows (COM's own, among them) are dispatched. A
// request that a modal loop inside a call into the shell swallows is never
// handled: its caller gives it up at the bound, the shell unasked.
constexpr UINT kStartMessage = WM_APP;

// A start request, shared by the caller and the shell thread. Its state
// decides, once, whether the shell is asked at all: the thread moves it from
// queued to asking before each ShellExecute (back when that failed), the
// caller from queued to abandoned when it stops waiting. So a start the
// caller gave up on before the shell was asked is never made later, and one
// the shell was asked for is never made a second time.
enum : LONG { kQueued, kAsking, kAbandoned };
struct Request {
  volatile LONG refs = 2;  // the caller's and the thread's
  volatile LONG state = kQueued;
  wchar_t path[MAX_PATH] = {};
  int show = SW_SHOW;
  CHandle done;  // set by the thread once it handled the request
  bool started = false;  // read after `done`
  void Release() {
    if (!InterlockedDecrement(&refs)) delete this;
  }
};

}  // namespace

struct ShellThreadState {
  explicit ShellThreadState(const ShellSteps& s) : steps(s) {}
  volatile LONG refs = 1;  // the starter's; the thread takes one more
  volatile LONG quit = 0;  // the starter is gone: end after the lookup
  const ShellSteps steps;
  CHandle found;  // manual-reset event: the first lookup is over
  DWORD threadId = 0;
  void Release() {
    if (!InterlockedDecrement(&refs)) delete this;
  }
};

namespace {

// Asks the shell for `request` unless the caller has given it up.
bool Ask(const ShellSteps& steps, IUnknown* shell, Request* request) {
  if (InterlockedCompareExchange(&request->state, kAsking, kQueued) != kQueued) return false;
  if (steps.execute(shell, request->path, request->show)) return true;
  InterlockedExchange(&request->state, kQueued);
  return false;
}

void Handle(const ShellSteps& steps, CComPtr<IUnknown>& kept, Request* request) {
  bool started = kept && Ask(steps, kept.Get(), request);
  if (!started && request->state == kQueued) {
    CComPtr<IUnknown> fresh;
    *reinterpret_cast<IUnknown**>(fresh.PutVoid()) = steps.find();
    if (fresh && Ask(steps, fresh.Get(), request)) {
      started = true;
      kept = static_cast<CComPtr<IUnknown>&&>(fresh);
    }
  }
  request->started = started;
  SetEvent(request->done.Get());
  request->Release();
}

DWORD WINAPI ShellThread(void* param) {
  auto* shared = static_cast<ShellThreadState*>(param);
  MSG msg;
  // The thread's queue, before anyone may post to it (after `found`).
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  HRESULT com = CoInitialize(nullptr);
  {
    CComPtr<IUnknown> kept;
    *reinterpret_cast<IUnknown**>(kept.PutVoid()) = shared->steps.find();
    SetEvent(shared->found.Get());
    if (!shared->quit) {
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kStartMessage)
          Handle(shared->steps, kept, reinterpret_cast<Request*>(msg.lParam));
        else
          DispatchMessageW(&msg);
      }
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  shared->Release();
  return 0;
}

// The process's starter (ProcessShellStarter): the worker's alone.
CShellStarter* g_processStarter = nullptr;

}  // namespace

CShellStarter::CShellStarter(const ShellSteps& steps, DWORD findMs, DWORD executeMs)
    : m_shared(new (std::nothrow) ShellThreadState(steps)), m_findMs(findMs), m_executeMs(executeMs) {
  if (m_shared) m_shared->found.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

CShellStarter::~CShellStarter() {
  if (!m_shared) return;
  // Flag first: a thread still looking up, whose queue may not be there
  // yet, sees it afterwards.
  InterlockedExchange(&m_shared->quit, 1);
  if (m_shared->threadId) PostThreadMessageW(m_shared->threadId, WM_QUIT, 0, 0);
  m_shared->Release();
}

void CShellStarter::WarmUp() {
  if (m_warmedUp) return;
  m_warmedUp = true;
  if (!m_shared || !m_shared->found) return;
  m_findBegan = GetTickCount();
  InterlockedIncrement(&m_shared->refs);  // the thread's
  DWORD id = 0;
  CHandle thread(CreateThread(nullptr, 0, ShellThread, m_shared, 0, &id));
  if (thread)
    m_shared->threadId = id;
  else
    m_shared->Release();
}

StartResult CShellStarter::Start(const wchar_t* path, int show) {
  if (!path || !*path) return StartResult::Failed;
  WarmUp();
  if (!m_shared || !m_shared->threadId) return StartResult::Failed;
  DWORD since = GetTickCount() - m_findBegan;
  if (WaitForSingleObject(m_shared->found.Get(), since < m_findMs ? m_findMs - since : 0) !=
      WAIT_OBJECT_0)
    return StartResult::Failed;

  Request* request = new (std::nothrow) Request;
  if (!request) return StartResult::Failed;
  request->show = show;
  request->done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!request->done || !FormatW(request->path, L"%s", path) ||
      !PostThreadMessageW(m_shared->threadId, kStartMessage, 0,
                          reinterpret_cast<LPARAM>(request))) {
    delete request;
    return StartResult::Failed;
  }
  StartResult result;
  if (WaitForSingleObject(request->done.Get(), m_executeMs) == WAIT_OBJECT_0)
    result = request->started ? StartResult::Started : StartResult::Failed;
  else if (InterlockedCompareExchange(&request->state, kAbandoned, kQueued) == kQueued)
    result = StartResult::Failed;  // the shell was not asked, and now never will be
  else
    result = StartResult::TimedOut;
  request->Release();
  return result;
}

CShellStarter& ProcessShellStarter() {
  if (!g_processStarter)
    g_processStarter = new CShellStarter(kShellSteps, kFindTimeoutMs, kExecuteTimeoutMs);
  return *g_processStarter;
}

void WarmUpShellStart() { ProcessShellStarter().WarmUp(); }

StartResult StartProduct(const wchar_t* path, CShellStarter& shell) {
  StartResult viaShell = shell.Start(path, SW_SHOW);
  if (viaShell != StartResult::Failed) return viaShell;
  return RunProgram(path, SW_SHOW, 0) ? StartResult::Started : StartResult::Failed;
}

}  // namespace tov
