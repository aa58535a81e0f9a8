// The install sequence: the staged programs copied into the install folder,
// the product registered and linked, the running copy replaced and the
// installed product started. Runs on the worker thread, after staging.
#include <shlwapi.h>

#include "FileUtils.h"
#include "Format.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "PayloadCheck.h"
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

// The outermost folder of `path` that does not exist yet, which is where
// CreateDirectoryTree starts making folders; empty if `path` exists.
void OutermostMissingFolder(const wchar_t* path, wchar_t (&out)[MAX_PATH]) {
  out[0] = L'\0';
  wchar_t folder[MAX_PATH];
  if (!FormatW(folder, L"%s", path)) return;
  while (IsFullPath(folder) && !PathIsDirectoryW(folder)) {
    FormatW(out, L"%s", folder);
    if (!PathRemoveFileSpecW(folder)) break;
  }
}

// Deletes a file this run put into the install folder, read-only or not.
void RemoveInstalledFile(const wchar_t* file) {
  ClearFileAttributes(file);
  DeleteFileW(file);
}

// Removes `path` and its parents up to `outermost` (those a failed run made),
// innermost first, as long as they are empty. A folder that existed before,
// or that holds anything, is never touched.
void RemoveMadeFolders(const wchar_t* path, const wchar_t* outermost) {
  int stop = lstrlenW(outermost);
  wchar_t folder[MAX_PATH];
  if (!stop || !FormatW(folder, L"%s", path)) return;
  while (lstrlenW(folder) >= stop && RemoveDirectoryW(folder) && PathRemoveFileSpecW(folder)) {
  }
}

}  // namespace

void CInstallProgress::Install(HWND notifyWnd) {
  m_hNotifyWnd = notifyWnd;
  wchar_t made[MAX_PATH];  // the outermost folder this run makes, or empty
  OutermostMissingFolder(m_strInstallDir, made);
  CreateDirectoryTree(m_strInstallDir);
  // Every failure ends here: what this run made goes again, then the error.
  auto fail = [&] {
    RemoveMadeFolders(m_strInstallDir, made);
    ReportFailure(m_hNotifyWnd);
  };

  wchar_t mainSource[MAX_PATH], mainTarget[MAX_PATH];
  wchar_t uninstSource[MAX_PATH], uninstTarget[MAX_PATH];
  // An empty folder (a failed lookup or staging) or a path that does not fit
  // gives no path (PathRules.h): nothing goes to a drive root or elsewhere.
  bool paths = JoinPath(mainSource, m_strUnpackDir, kMainExe) &&
               JoinPath(mainTarget, m_strInstallDir, kMainExe) &&
               JoinPath(uninstSource, m_strUnpackDir, kUninstExe) &&
               JoinPath(uninstTarget, m_strInstallDir, kUninstExe);
  if (!paths || !IsDirectoryWritable(m_strInstallDir)) return fail();
  // Nothing staged to install (staging failed): stop before ending the
  // user's running copy of the product.
  if (!PathFileExistsW(mainSource) || !PathFileExistsW(uninstSource)) return fail();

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
  if (!CopyFileW(mainSource, mainTarget, FALSE)) return fail();

  // The staged programs are read-only, and so is an earlier installed
  // uninstaller: clear that, or the old one would silently stay.
  ClearFileAttributes(uninstTarget);
  if (!CopyFileW(uninstSource, uninstTarget, FALSE)) {
    // The uninstall entry would name a missing or an old uninstaller. In a
    // folder this run made, the main program goes again with the folder; in
    // an earlier install's folder it stays, beside that install's
    // uninstaller and under its entries.
    if (made[0]) RemoveInstalledFile(mainTarget);
    return fail();
  }

  // Only the programs this installer carries are registered and started:
  // the staged copies lay in a folder that other programs of the user can
  // write. One that differs is never left to be started, by us or by a
  // link; in a folder this run made, nothing stays.
  bool mainGood = MatchesPayloadEntry(mainTarget, kMainExe);
  bool uninstGood = MatchesPayloadEntry(uninstTarget, kUninstExe);
  if (!mainGood || !uninstGood) {
    if (!mainGood || made[0]) RemoveInstalledFile(mainTarget);
    if (!uninstGood || made[0]) RemoveInstalledFile(uninstTarget);
    return fail();
  }

  WriteUninstallEntry();
  WriteAppPath();
  CreateShortcuts();
  BroadcastSettingChangeAsync();
  RunProgram(mainTarget, SW_SHOW, 0);
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_INSTALL_FINISHED, 0, 0);
}

}  // namespace tov
