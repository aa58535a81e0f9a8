// The install sequence: the staged programs written beside the installed
// ones and checked, then put in place of them (the running copy ended), the
// product registered and linked and the installed product started. Runs on
// the worker thread, after staging.
#include <shlwapi.h>

#include "FileRules.h"
#include "FileSwap.h"
#include "FileUtils.h"
#include "Format.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "PayloadCheck.h"
#include "Product.h"

namespace tov {

namespace {

// Time given to running copies of the product to end, and the pause after
// that before the program is replaced again.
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

// Puts the checked new program `pending` in place of `target`. When the
// target runs, its processes are ended first; one that will not end is
// renamed aside. If the program still cannot be put in place, a product
// this ended is started again, so that it runs as before.
bool PutProgramInPlace(const wchar_t* pending, const wchar_t* target, const wchar_t* aside) {
  if (SwapIntoPlace(pending, target)) return true;
  KillResult ended = KillProcessesByPath(target, kKillWaitMs);
  if (ended != KillResult::NothingEnded) {
    // Windows may hold an ended program's file a moment longer.
    Sleep(kAfterKillPauseMs);
    if (SwapIntoPlace(pending, target)) return true;
  }
  if (SwapMovingAside(pending, target, aside)) return true;
  if (ended == KillResult::Ended) RunProgram(target, SW_SHOW, 0);
  return false;
}

}  // namespace

void CInstallProgress::Install(HWND notifyWnd) {
  m_hNotifyWnd = notifyWnd;
  wchar_t made[MAX_PATH];  // the outermost folder this run makes, or empty
  OutermostMissingFolder(m_strInstallDir, made);
  CreateDirectoryTree(m_strInstallDir);

  wchar_t mainSource[MAX_PATH], mainTarget[MAX_PATH], mainPending[MAX_PATH], mainAside[MAX_PATH];
  wchar_t uninstSource[MAX_PATH], uninstTarget[MAX_PATH], uninstPending[MAX_PATH],
      uninstAside[MAX_PATH];
  // An empty folder (a failed lookup or staging) or a path that does not fit
  // gives no path (PathRules.h): nothing goes to a drive root or elsewhere.
  bool paths = JoinPath(mainSource, m_strUnpackDir, kMainExe) &&
               JoinPath(mainTarget, m_strInstallDir, kMainExe) &&
               PendingPathOf(mainPending, mainTarget) && AsidePathOf(mainAside, mainTarget) &&
               JoinPath(uninstSource, m_strUnpackDir, kUninstExe) &&
               JoinPath(uninstTarget, m_strInstallDir, kUninstExe) &&
               PendingPathOf(uninstPending, uninstTarget) &&
               AsidePathOf(uninstAside, uninstTarget);
  // Every failure ends here: nothing new stays beside the installed
  // programs, what this run made goes again, then the error.
  auto fail = [&] {
    if (paths) {
      RecoverSwap(mainTarget);
      RecoverSwap(uninstTarget);
    }
    RemoveMadeFolders(m_strInstallDir, made);
    ReportFailure(m_hNotifyWnd);
  };
  if (!paths || !IsDirectoryWritable(m_strInstallDir)) return fail();
  // What a run that was cut off left beside the programs.
  RecoverSwap(mainTarget);
  RecoverSwap(uninstTarget);

  // Nothing staged to install (staging failed): stop before touching the
  // user's installed product.
  if (!PathExists(mainSource) || !PathExists(uninstSource)) {
    Restage();
    return fail();
  }

  // The new programs, whole and flushed, beside the installed ones; the
  // running product goes on meanwhile. A full disk or a folder that refuses
  // them ends here with nothing installed touched.
  if (!CopyFileWhole(mainSource, mainPending) || !CopyFileWhole(uninstSource, uninstPending))
    return fail();
  // Only the programs this installer carries are put in place: the staged
  // copies lay in a folder that other programs of the user can write. The
  // staged copies are not used again: a second try stages afresh.
  if (!MatchesPayloadEntry(mainPending, kMainExe) ||
      !MatchesPayloadEntry(uninstPending, kUninstExe)) {
    Restage();
    return fail();
  }

  // The swap. Should the uninstaller then fail to go in place (it is held
  // open), the new main program stays: each program is the old one or the
  // new one, whole, and the entries name the same files either way.
  if (!PutProgramInPlace(mainPending, mainTarget, mainAside)) return fail();
  if (!PutProgramInPlace(uninstPending, uninstTarget, uninstAside)) return fail();

  WriteUninstallEntry();
  WriteAppPath();
  CreateShortcuts();
  BroadcastSettingChangeAsync();
  RunProgram(mainTarget, SW_SHOW, 0);
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_INSTALL_FINISHED, 0, 0);
}

}  // namespace tov
