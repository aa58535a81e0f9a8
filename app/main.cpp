// The installer's wWinMain (called by win/ProgramEntry.cpp): one installer
// at a time, start-up in order, the window shown, then COM and the install
// paths, the worker started, the UI loop run; exit code -1 in every case.
#include <windows.h>
#include <commctrl.h>
#include <imm.h>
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

  CSkinResources::GetInstance().CreateFonts();

  int result = kExitCode;
  HWND dialog = GetInstallDialog().m_hWnd;
  // Without its window nothing would ever end the loop.
  if (dialog) {
    ShowWindow(dialog, showCmd);
    UpdateWindow(dialog);
    // COM and the install paths only now, once the window is shown and
    // painted: the window needs neither, and their DLLs are delay-loaded
    // (app/DelayLoad.cmake), so shell32 and ole32 with what they pull in
    // load here rather than before the window. Both come before the worker,
    // which reads the paths; COM starts on this thread first, so that this
    // apartment is the process's main one.
    CoInitialize(nullptr);
    CInstallProgress::GetInstance().InitDefaultPaths();
    StartWorkerThread();
    result = loop.Run();
    CoUninitialize();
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

  // The window takes no text, so it has no use for an input method. Without
  // one, creating the first window does not set up the input method's text
  // services, which start COM on the thread: ole32, combase and rpcrt4
  // loaded before the window showed.
  // For every thread of the process, before the first window.
  ImmDisableIME(static_cast<DWORD>(-1));
  // GDI+ and the art's decoding, with the DLLs they load, on a thread of
  // their own from here on, while this one sets up and makes the window.
  CSkinResources& skin = CSkinResources::GetInstance();
  skin.StartDecoding(instance);
  // The system's scale, for the fonts and the art; the window makes them
  // again for its monitor's if that differs. This is the first call that
  // needs the display, which may take a while to come up (on Wine it starts
  // the desktop); made here, not inside a DLL's start-up, it holds no lock
  // the decoding thread needs. So the common controls, which want the
  // display as they start, are delay-loaded (app/DelayLoad.cmake) and load
  // only after it.
  skin.SetDpi(GetSystemDpi());
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  InitCommonControlsEx(&icc);
  g_appModule.Init(instance);

  int result = Run(commandLine, showCmd);

  g_appModule.Term();
  guard.Release();
  return result;
}
