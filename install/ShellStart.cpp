#include "ShellStart.h"

#include <exdisp.h>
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

// The shell's dispatch object, by the way in ShellStart.h. Null if any step
// fails.
IShellDispatch2* FindShellDispatch() {
  CComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_ALL, kIidShellWindows,
                              windows.PutVoid())))
    return nullptr;

  // The desktop's own window: its location is the desktop folder.
  VARIANT location = {};
  location.vt = VT_I4;
  location.lVal = CSIDL_DESKTOP;
  VARIANT root = {};
  LONG hwnd = 0;
  CComPtr<IDispatch> desktop;
  if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                            reinterpret_cast<IDispatch**>(desktop.PutVoid())) != S_OK ||
      !desktop)
    return nullptr;

  CComPtr<IServiceProvider> services;
  CComPtr<IShellBrowser> browser;
  CComPtr<IShellView> view;
  CComPtr<IDispatch> background;
  CComPtr<IShellFolderViewDual> folderView;
  CComPtr<IDispatch> application;
  IShellDispatch2* shell = nullptr;
  if (FAILED(desktop->QueryInterface(kIidServiceProvider, services.PutVoid())) ||
      FAILED(services->QueryService(kSidTopLevelBrowser, kIidShellBrowser, browser.PutVoid())) ||
      FAILED(browser->QueryActiveShellView(reinterpret_cast<IShellView**>(view.PutVoid()))) ||
      !view ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, kIidDispatch, background.PutVoid())) ||
      FAILED(background->QueryInterface(kIidShellFolderViewDual, folderView.PutVoid())) ||
      FAILED(folderView->get_Application(reinterpret_cast<IDispatch**>(application.PutVoid()))) ||
      !application ||
      FAILED(application->QueryInterface(kIidShellDispatch2, reinterpret_cast<void**>(&shell))))
    return nullptr;
  return shell;
}

// The dispatch object found ahead (WarmUpShellStart), and its thread (COM
// hands it to that thread's apartment only). It is kept until the process
// ends; COM drops the shell's side of it then.
IShellDispatch2* g_keptShell = nullptr;
DWORD g_keptShellThread = 0;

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

}  // namespace

void WarmUpShellStart() {
  if (g_keptShell) return;
  g_keptShell = FindShellDispatch();
  g_keptShellThread = GetCurrentThreadId();
}

bool StartThroughShell(const wchar_t* path, int show) {
  if (!path || !*path) return false;
  // The one found ahead, if this is its thread; should it fail (the shell
  // was restarted since), a fresh one.
  if (g_keptShell && g_keptShellThread == GetCurrentThreadId() &&
      ShellExecuteWith(g_keptShell, path, show))
    return true;
  CComPtr<IShellDispatch2> shell;
  *reinterpret_cast<IShellDispatch2**>(shell.PutVoid()) = FindShellDispatch();
  return shell && ShellExecuteWith(shell.Get(), path, show);
}

bool StartProduct(const wchar_t* path, ShellStarter throughShell) {
  return (throughShell && throughShell(path, SW_SHOW)) || RunProgram(path, SW_SHOW, 0);
}

}  // namespace tov
