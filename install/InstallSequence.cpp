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
#include "ShellStart.h"

namespace tov {

namespace {

// Time given to running copies of the product to end once asked (and to
// copies ended by force to be gone), and the pause after a forced end before
// the program is replaced again.
constexpr DWORD kEndWaitMs = 5000;
constexpr DWORD kAfterForcedEndPauseMs = 1000;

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

// Puts the checked new program `pending` in place of `target`. A new file
// held by another program (a scanner) is waited for first (FileRules.h).
// When the target runs, its copies are asked to end, and ended by force if
// they do not; one that will not end even so is renamed aside. If the
// program still cannot be put in place, a product this ended is started
// again, so that it runs as before.
bool PutProgramInPlace(const wchar_t* pending, const wchar_t* target) {
  // A new file held by a scanner is waited for; one still held is no reason
  // to end the product, and nothing has been touched yet.
  if (!WaitWhileHeld(pending)) return false;
  if (SwapIntoPlace(pending, target)) return true;
  auto swapWhileHeld = [&] {
    return RetryWhileHeld([&] { return SwapIntoPlace(pending, target); });
  };
  EndResult ended = EndProcessesByPath(target, kEndWaitMs);
  if (ended != EndResult::NothingRan) {
    // A copy that ended by itself has let go of its file; Windows may hold
    // the file of one ended by force a moment longer.
    if (ended == EndResult::EndedAsked && swapWhileHeld()) return true;
    Sleep(kAfterForcedEndPauseMs);
    if (swapWhileHeld()) return true;
  } else if (swapWhileHeld()) {
    // No copy runs: the installed file was held (by a scanner, say); one in
    // use through another name of its file is moved aside below.
    return true;
  }
  if (SwapMovingAside(pending, target)) return true;
  if (ended == EndResult::EndedAsked || ended == EndResult::EndedByForce)
    StartProduct(target);
  return false;
}

}  // namespace

void CInstallProgress::Install(HWND notifyWnd) {
  m_hNotifyWnd = notifyWnd;
  wchar_t made[MAX_PATH];  // the outermost folder this run makes, or empty
  OutermostMissingFolder(m_strInstallDir, made);
  CreateDirectoryTree(m_strInstallDir);

  wchar_t mainSource[MAX_PATH], mainTarget[MAX_PATH], mainPending[MAX_PATH];
  wchar_t uninstSource[MAX_PATH], uninstTarget[MAX_PATH], uninstPending[MAX_PATH];
  // An empty folder (a failed lookup or staging) or a path that does not fit
  // gives no path (PathRules.h): nothing goes to a drive root or elsewhere.
  bool paths = JoinPath(mainSource, m_strUnpackDir, kMainExe) &&
               JoinPath(mainTarget, m_strInstallDir, kMainExe) &&
               PendingPathOf(mainPending, mainTarget) &&
               JoinPath(uninstSource, m_strUnpackDir, kUninstExe) &&
               JoinPath(uninstTarget, m_strInstallDir, kUninstExe) &&
               PendingPathOf(uninstPending, uninstTarget);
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

  // The swap, the uninstaller first: should it fail, nothing installed has
  // been touched and the product runs on. Should the main program then fail
  // to go in place, the product runs as before (PutProgramInPlace), beside
  // the new uninstaller, which removes any version; on a first install the
  // new uninstaller goes again, and nothing is left.
  bool uninstallerWasThere = PathExists(uninstTarget);
  if (!PutProgramInPlace(uninstPending, uninstTarget)) return fail();
  if (!PutProgramInPlace(mainPending, mainTarget)) {
    if (!uninstallerWasThere) DeleteFileForce(uninstTarget);
    return fail();
  }

  WriteUninstallEntry();
  WriteAppPath();
  CreateShortcuts();
  BroadcastSettingChangeAsync();
  StartProduct(mainTarget);
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_INSTALL_FINISHED, 0, 0);
}

}  // namespace tov
