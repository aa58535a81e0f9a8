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

bool StartThroughShell(const wchar_t* path, int show) {
  if (!path || !*path) return false;
  CComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_ALL, kIidShellWindows,
                              windows.PutVoid())))
    return false;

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
    return false;

  CComPtr<IServiceProvider> services;
  CComPtr<IShellBrowser> browser;
  CComPtr<IShellView> view;
  CComPtr<IDispatch> background;
  CComPtr<IShellFolderViewDual> folderView;
  CComPtr<IDispatch> application;
  CComPtr<IShellDispatch2> shell;
  if (FAILED(desktop->QueryInterface(kIidServiceProvider, services.PutVoid())) ||
      FAILED(services->QueryService(kSidTopLevelBrowser, kIidShellBrowser, browser.PutVoid())) ||
      FAILED(browser->QueryActiveShellView(reinterpret_cast<IShellView**>(view.PutVoid()))) ||
      !view ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, kIidDispatch, background.PutVoid())) ||
      FAILED(background->QueryInterface(kIidShellFolderViewDual, folderView.PutVoid())) ||
      FAILED(folderView->get_Application(reinterpret_cast<IDispatch**>(application.PutVoid()))) ||
      !application ||
      FAILED(application->QueryInterface(kIidShellDispatch2, shell.PutVoid())))
    return false;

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

bool StartProduct(const wchar_t* path, ShellStarter throughShell) {
  return (throughShell && throughShell(path, SW_SHOW)) || RunProgram(path, SW_SHOW, 0);
}

}  // namespace tov
