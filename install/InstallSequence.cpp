// The install sequence: the staged programs written beside the installed
// ones and checked, then put in place of them (the running copy ended), the
// product registered and linked and the installed product started. Runs on
// the worker thread, after staging.
#include <objbase.h>
#include <shlwapi.h>

#include "FileRules.h"
#include "FileSwap.h"
#include "FileUtils.h"
#include "Format.h"
#include "Handles.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "PayloadCheck.h"
#include "Product.h"
#include "ShellStart.h"

namespace tov {

namespace {

// Time given to running copies of the product to end once asked (and to
// a running uninstaller ended by force to be gone), and the pause after a
// forced end before the program is replaced again.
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

// Which program a swap puts in place: the product holds the user's work,
// the uninstaller none.
enum class Program { Product, Uninstaller };

// Puts the checked new program `pending` in place of `target`. A new file
// held by another program (a scanner) is waited for first (FileRules.h): a
// held file is no reason to ask anything to end. When the target runs, its
// copies are asked to end. A copy of the product that does not end within
// the wait is never ended: its file is renamed aside and the copy runs on
// until it ends by itself. The uninstaller holds no work of the user's, and
// a copy of it renamed aside would, told "yes" later, remove the new
// install: it is ended by force if it does not end. If the program still
// cannot be put in place, a product this ended is started again, so that
// it runs as before.
bool PutProgramInPlace(const wchar_t* pending, const wchar_t* target, Program program) {
  if (!WaitWhileHeld(pending)) return false;
  // One try first: a target in use by the running product is the common case,
  // and its copies are asked at once.
  if (SwapIntoPlace(pending, target)) return true;
  auto swapWhileHeld = [&] {
    return RetryWhileHeld([&] { return SwapIntoPlace(pending, target); });
  };
  EndResult ended = EndProcessesByPath(
      target, kEndWaitMs,
      program == Program::Product ? IfStillRunning::Leave : IfStillRunning::EndByForce);
  switch (ended) {
    case EndResult::EndedByForce:
      // Windows may hold the file of a process ended by force a moment
      // longer than the process.
      Sleep(kAfterForcedEndPauseMs);
      [[fallthrough]];
    case EndResult::EndedAsked:
    case EndResult::NothingRan:
      // Nothing runs it (any more): the file may still be held, by a
      // scanner say. One in use through another name of its file is moved
      // aside below.
      if (swapWhileHeld()) return true;
      break;
    case EndResult::StillRunning:
      break;
  }
  if (program == Program::Product && SwapMovingAside(pending, target)) return true;
  if (program == Program::Product && ended == EndResult::EndedAsked) StartProduct(target);
  return false;
}

// Makes the install `param` (the CInstallProgress) known: its uninstall
// entry, App Paths, the links and the broadcast. Each does what it can; a
// failure loses only that one. Any thread: it starts COM for the links.
DWORD WINAPI MakeInstallKnown(void* param) {
  HRESULT com = CoInitialize(nullptr);
  auto* install = static_cast<CInstallProgress*>(param);
  install->WriteUninstallEntry();
  install->WriteAppPath();
  install->CreateShortcuts();
  BroadcastSettingChangeAsync();
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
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
      // The staged programs moved beside the installed ones (or never
      // staged): staged afresh, so that the next click installs.
      if (!PathExists(mainSource) || !PathExists(uninstSource)) Restage();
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
  if (!PathExists(mainSource) || !PathExists(uninstSource)) return fail();

  // The new programs, whole and flushed, beside the installed ones, moved
  // there from staging (copied from another volume); the running product
  // goes on meanwhile. A full disk or a folder that refuses them ends here
  // with nothing installed touched.
  if (!MoveFileWhole(mainSource, mainPending) || !MoveFileWhole(uninstSource, uninstPending))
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
  if (!PutProgramInPlace(uninstPending, uninstTarget, Program::Uninstaller)) return fail();
  if (!PutProgramInPlace(mainPending, mainTarget, Program::Product)) {
    if (!uninstallerWasThere) DeleteFileForce(uninstTarget);
    return fail();
  }

  // The product needs none of what makes the install known, nor that the
  // product: they go side by side, and both are done before the report.
  // Without a thread for it, it follows the start.
  CHandle known(CreateThread(nullptr, 0, MakeInstallKnown, this, 0, nullptr));
  StartProduct(mainTarget);
  if (known)
    WaitForSingleObject(known.Get(), INFINITE);
  else
    MakeInstallKnown(this);
  if (m_hNotifyWnd) PostMessageW(m_hNotifyWnd, WM_INSTALL_FINISHED, 0, 0);
}

}  // namespace tov
