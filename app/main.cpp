// The installer's wWinMain (called by win/ProgramEntry.cpp): one installer
// at a time, start-up in order, the window shown, the worker started, the UI
// loop run; exit code -1 in every case.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "AppModule.h"
#include "DlgNewInstall.h"
#include "Dpi.h"
#include "InstallProgress.h"
#include "InstallerTitle.h"
#include "InstanceMutex.h"
#include "MessageLoop.h"
#include "SkinResources.h"
#include "SystemLibrary.h"
#include "Worker.h"

namespace tov {
namespace {

constexpr int kExitCode = -1;

int Run(LPWSTR /*commandLine: not used*/, int showCmd) {
  CMessageLoop loop;
  g_appModule.AddMessageLoop(&loop);

  CInstallProgress::GetInstance().InitDefaultPaths();
  // Fonts for the system's scale; the window makes them again for its
  // monitor's if that differs.
  CSkinResources::GetInstance().SetDpi(GetSystemDpi());
  CSkinResources::GetInstance().CreateFonts();

  int result = kExitCode;
  HWND dialog = GetInstallDialog().m_hWnd;
  // Without its window nothing would ever end the loop.
  if (dialog) {
    ShowWindow(dialog, showCmd);
    StartWorkerThread();
    result = loop.Run();
  }

  g_appModule.RemoveMessageLoop();
  loop.RemoveAll();
  return result;
}

}  // namespace
}  // namespace tov

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCmd) {
  using namespace tov;
  // Before anything can load a DLL that is not one of the system's known
  // ones: never from the program's folder (often a Downloads folder).
  RestrictDllSearchToSystem();

  BuildInstallerTitle();
  CInstanceMutex guard;
  guard.Acquire(GetInstallerTitle());
  if (guard.Found()) {
    guard.Release();
    return kExitCode;
  }

  CoInitialize(nullptr);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  InitCommonControlsEx(&icc);
  g_appModule.Init(instance);

  int result = Run(commandLine, showCmd);

  g_appModule.Term();
  CoUninitialize();
  guard.Release();
  return result;
}
