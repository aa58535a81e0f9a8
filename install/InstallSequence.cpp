// The install sequence: the staged programs copied into the install folder,
// the product registered and linked, the running copy replaced and the
// installed product started. Runs on the worker thread, after staging.
#include <shlwapi.h>

#include "FileUtils.h"
#include "Format.h"
#include "InstallProgress.h"
#include "Product.h"

namespace tov {

namespace {

// Time given to running copies of the product to end, and the pause after
// that before the file is deleted again.
constexpr DWORD kKillWaitMs = 5000;
constexpr DWORD kAfterKillPauseMs = 1000;

// The one error the user sees, then the window is told, once the box is
// gone, so that it can show itself again.
void ReportFailure(HWND notifyWnd) {
  // No owner: the installer window hid itself when it sent the request.
  MessageBoxW(nullptr, kErrorText, kErrorTitle, MB_OK);
  if (notifyWnd) PostMessageW(notifyWnd, WM_INSTALL_FAILED, 0, 0);
}

}  // namespace

void CInstallProgress::Install(HWND notifyWnd) {
  m_hNotifyWnd = notifyWnd;
  CreateDirectoryTree(m_strInstallDir);

  wchar_t mainSource[MAX_PATH], mainTarget[MAX_PATH];
  wchar_t uninstSource[MAX_PATH], uninstTarget[MAX_PATH];
  // Empty folders (a failed lookup or staging) would make these paths name
  // files at the drive root; cut-off paths would name other files.
  bool paths = m_strInstallDir[0] && m_strUnpackDir[0] &&
               FormatW(mainSource, L"%s\\%s", m_strUnpackDir, kMainExe) &&
               FormatW(mainTarget, L"%s\\%s", m_strInstallDir, kMainExe) &&
               FormatW(uninstSource, L"%s\\%s", m_strUnpackDir, kUninstExe) &&
               FormatW(uninstTarget, L"%s\\%s", m_strInstallDir, kUninstExe);
  if (!paths || !IsDirectoryWritable(m_strInstallDir)) return ReportFailure(m_hNotifyWnd);
  // Nothing staged to install (staging failed): stop before ending the
  // user's running copy of the product.
  if (!PathFileExistsW(mainSource)) return ReportFailure(m_hNotifyWnd);

  // Replace the installed main program, ending its running copies if it is
  // in use.
  ClearFileAttributes(mainTarget);
  if (PathFileExistsW(mainTarget) && !DeleteFileW(mainTarget)) {
    KillProcessesByPath(mainTarget, kKillWaitMs);
    Sleep(kAfterKillPauseMs);
    DeleteFileW(mainTarget);
  }
  // Without the main program in place nothing may be registered, linked or
  // started: that would be a broken install reported as a good one.
  if (!CopyFileW(mainSource, mainTarget, FALSE)) return ReportFailure(m_hNotifyWnd);

  // The staged programs are read-only, and so is an earlier installed
  // uninstaller: clear that, or the old one would silently stay.
  ClearFileAttributes(uninstTarget);
  CopyFileW(uninstSource, uninstTarget, FALSE);

  WriteUninstallEntry();
  WriteAppPath();
  CreateShortcuts();
  BroadcastSettingChangeAsync();
  RunProgram(mainTarget, SW_SHOW, 0);
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_INSTALL_FINISHED, 0, 0);
}

}  // namespace tov
