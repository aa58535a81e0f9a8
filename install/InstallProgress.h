#pragma once
// The one installation this process performs: its folders, the window to
// tell when it is done, and whether staging has run. A process-wide object,
// created on first use and never destroyed.
//
// Shared by the UI thread and the worker without a lock; message order keeps
// them apart. The UI thread resolves the paths (InitDefaultPaths) before the
// worker starts; the worker alone writes the staging fields and the notify
// window; the UI thread reads m_bPrepared and m_strTempDir when the window
// closes (RemoveTempFiles). Once the programs are in place, a thread of the
// worker's reads the paths to make the install known, beside the product's
// start.
#include <windows.h>

namespace tov {

class CInstallProgress {
 public:
  // The one context, made on the heap at first use (the UI thread's, before
  // the worker starts) and never destroyed; a process that cannot allocate
  // it ends there, as on any failed new.
  static CInstallProgress& GetInstance();

  virtual ~CInstallProgress() = default;

  // Decides the install folder (that of an installed copy found through App
  // Paths, else "Tovelin" under the roaming application data) and the
  // shortcut folders. Creates nothing. Each path follows PathRules.h: full,
  // or empty when its lookup failed or it does not fit. An empty install
  // folder makes the install fail; an empty link folder loses that link.
  void InitDefaultPaths();

  // Unpacks the payload, straight from this executable's resource, into a
  // fresh folder under %TEMP%. True when the payload was unpacked
  // (UnzipMemoryToFolder's result). Worker thread.
  bool PrepareFiles();

  // Stages again into a fresh folder and deletes the old one: the staged
  // programs failed their check (changed since staging, or missing), and a
  // second install must not copy them again. Worker thread.
  bool Restage();

  // The install sequence, started by the install button. Worker thread.
  // The new programs are written beside the installed ones and checked
  // against the payload this installer carries before anything installed is
  // touched; only then is the running product ended and each program put in
  // place by one rename (FileSwap.h). Reports WM_INSTALL_FINISHED, or
  // WM_INSTALL_FAILED after the error message when the programs could not
  // both be put in place; then nothing is registered, linked or started,
  // nothing new is left beside the installed programs, and the folders this
  // run made for the install are removed again if they are still empty.
  void Install(HWND notifyWnd);

  void WriteUninstallEntry();
  void WriteAppPath();
  void CreateShortcuts();

  // Deletes the staging folder, if staging has run. UI thread, on close.
  void RemoveTempFiles();

  // The install's record. Paths follow PathRules.h (empty means "none").
  const wchar_t* InstallDir() const { return m_strInstallDir; }
  const wchar_t* ProgramsDir() const { return m_strProgramsDir; }
  const wchar_t* DesktopDir() const { return m_strDesktopDir; }
  const wchar_t* QuickLaunchDir() const { return m_strQuickLaunchDir; }
  // The staging folder and the folder the payload is unpacked into; empty
  // until staging has made them.
  const wchar_t* TempDir() const { return m_strTempDir; }
  const wchar_t* UnpackDir() const { return m_strUnpackDir; }
  // Whether staging has run (whatever it achieved).
  bool IsPrepared() const { return m_bPrepared != 0; }

 protected:
  CInstallProgress() = default;
  CInstallProgress(const CInstallProgress&) = delete;
  CInstallProgress& operator=(const CInstallProgress&) = delete;

 private:
  // The tests set the record to place an install, its links or a staging
  // folder of their own.
  friend struct InstallProgressTestAccess;

  HWND m_hNotifyWnd = nullptr;  // the window Install reports to
  wchar_t m_strTempDir[MAX_PATH] = L"";
  wchar_t m_strUnpackDir[MAX_PATH] = L"";
  wchar_t m_strInstallDir[MAX_PATH] = L"";
  wchar_t m_strProgramsDir[MAX_PATH] = L"";
  wchar_t m_strDesktopDir[MAX_PATH] = L"";
  wchar_t m_strQuickLaunchDir[MAX_PATH] = L"";
  volatile LONG m_bPrepared = 0;
};

}  // namespace tov
