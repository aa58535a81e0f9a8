#include "Uninstaller.h"

#include <shlwapi.h>

#include "FileRules.h"
#include "FileSwap.h"
#include "FileUtils.h"
#include "Format.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "Product.h"
#include "ShellLinks.h"

namespace tov {

namespace {

constexpr DWORD kEndTimeoutMs = 5000;  // as the install waits for the product

// Strips one pair of enclosing quotes, in place.
wchar_t* Unquote(wchar_t* s) {
  int n = lstrlenW(s);
  if (n >= 2 && s[0] == L'"' && s[n - 1] == L'"') {
    s[n - 1] = L'\0';
    return s + 1;
  }
  return s;
}

}  // namespace

bool CUninstaller::Init(const wchar_t* selfPath) {
  if (!FormatW(m_selfPath, L"%s", selfPath) || !FormatW(m_installDir, L"%s", selfPath))
    return false;
  // The install folder follows the path rule (PathRules.h): an uninstaller
  // at a drive root, or on no full path at all, belongs to no install. Its
  // folder is then empty, and so is every path of the install: nothing is
  // found, nothing is removed.
  if (!PathRemoveFileSpecW(m_installDir) || !IsFullPath(m_installDir)) {
    m_installDir[0] = L'\0';
    return true;
  }
  if (!JoinPath(m_mainExe, m_installDir, kMainExe) ||
      !JoinPath(m_uninstExe, m_installDir, kUninstExe))
    return false;

  // The install's own rules for the shortcut folders (PathRules.h): a folder
  // whose lookup failed is empty, and nothing is looked for there.
  CInstallProgress& paths = CInstallProgress::GetInstance();
  paths.InitDefaultPaths();
  FormatW(m_programsDir, L"%s", paths.ProgramsDir());
  const wchar_t* folders[kLinkCount] = {m_programsDir, m_programsDir, paths.DesktopDir(),
                                        paths.QuickLaunchDir()};
  const wchar_t* names[kLinkCount] = {kMainLink, kUninstLink, kMainLink, kMainLink};
  for (int i = 0; i < kLinkCount; ++i) {
    m_links[i].target = i == 1 ? m_uninstExe : m_mainExe;
    JoinPath(m_links[i].file, folders[i], names[i]);
  }
  return true;
}

// Each key is ours when its main value names this folder's program; only
// without that value does the folder value decide.
bool CUninstaller::OwnsUninstallEntry() const {
  wchar_t value[MAX_PATH];
  if (ReadMachineString(kUninstallKey, L"UninstallString", value))
    return SamePath(Unquote(value), m_uninstExe);
  return ReadMachineString(kUninstallKey, L"InstallLocation", value) &&
         SamePath(value, m_installDir);
}

bool CUninstaller::OwnsAppPath() const {
  wchar_t value[MAX_PATH];
  if (ReadMachineString(kAppPathKey, L"", value)) return SamePath(Unquote(value), m_mainExe);
  return ReadMachineString(kAppPathKey, L"Path", value) && SamePath(value, m_installDir);
}

bool CUninstaller::OwnsLink(const Link& link) const {
  wchar_t target[MAX_PATH];
  return link.file[0] && PathExists(link.file) && ReadLinkTarget(link.file, target) &&
         SamePath(target, link.target);
}

bool CUninstaller::IsInstalled() const {
  if (PathExists(m_mainExe) || OwnsUninstallEntry() || OwnsAppPath()) return true;
  for (const Link& link : m_links)
    if (OwnsLink(link)) return true;
  return false;
}

bool CUninstaller::IsInstalledUninstaller() const { return SamePath(m_selfPath, m_uninstExe); }

UninstallResult CUninstaller::Remove(RetryWhileRunning retry) {
  bool complete = true;

  // What an update left beside the programs: one cut off is put right as
  // the next install would.
  RecoverSwap(m_mainExe);
  RecoverSwap(m_uninstExe);
  // The product first: a running copy keeps its file. Every running copy
  // (moved-aside ones too) is asked to end; one that does not is never
  // ended (see Remove in Uninstaller.h). If the file cannot go (held open by
  // some other program), stop here: the install stays whole, registered and
  // linked, so that it can be uninstalled later.
  bool atRestart = false;
  for (;;) {
    if (EndProcessesByPath(m_mainExe, kEndTimeoutMs, IfStillRunning::Leave) !=
        EndResult::StillRunning) {
      if (!DeleteFileForce(m_mainExe)) return kUninstallIncomplete;
      break;
    }
    if (retry) {
      if (!retry()) return kUninstallCancelled;
      continue;
    }
    if (PathExists(m_mainExe) && !MoveAside(m_mainExe)) return kUninstallIncomplete;
    // Entries run in order: the folder after the file in it, and only if
    // empty by then.
    MoveFileExW(m_installDir, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    atRestart = true;
    break;
  }
  // An old product moved aside by an update goes with it; one that stays is
  // deleted at the next restart, as the update asked.
  DeleteAsideFiles(m_mainExe);
  DeleteAsideFiles(m_uninstExe);

  // Links are decided by their target before anything else changes.
  for (const Link& link : m_links)
    if (OwnsLink(link) && !DeleteFileForce(link.file))
      complete = false;
  // The group goes only if nothing else is left in it.
  if (m_programsDir[0]) RemoveDirectoryW(m_programsDir);

  if (OwnsUninstallEntry() && SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey) != ERROR_SUCCESS)
    complete = false;
  if (OwnsAppPath() && SHDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPathKey) != ERROR_SUCCESS)
    complete = false;
  // A key still there names another folder: another install's, left alone.
  if (!complete) return kUninstallIncomplete;
  return atRestart ? kUninstallAtRestart : kUninstallDone;
}

}  // namespace tov
