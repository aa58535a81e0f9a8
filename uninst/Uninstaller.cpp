#include "Uninstaller.h"

#include <shlwapi.h>

#include "Format.h"
#include "InstallProgress.h"
#include "Paths.h"
#include "Product.h"
#include "ProductProcesses.h"
#include "ShellLinks.h"

namespace tov {

namespace {

constexpr DWORD kEndTimeoutMs = 5000;  // as the install waits for the product
constexpr int kDeleteTries = 10;       // an ended process may hold its file a moment longer
constexpr DWORD kDeleteRetryMs = 200;

// Reads a string value into a MAX_PATH buffer; false if absent or not text.
bool ReadPathValue(const wchar_t* key, const wchar_t* name, wchar_t (&value)[MAX_PATH]) {
  DWORD type = 0;
  DWORD size = sizeof value - sizeof value[0];  // room for a terminator below
  value[0] = L'\0';
  if (SHGetValueW(HKEY_LOCAL_MACHINE, key, name, &type, value, &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  value[size / sizeof value[0]] = L'\0';
  return true;
}

// Strips one pair of enclosing quotes, in place.
wchar_t* Unquote(wchar_t* s) {
  int n = lstrlenW(s);
  if (n >= 2 && s[0] == L'"' && s[n - 1] == L'"') {
    s[n - 1] = L'\0';
    return s + 1;
  }
  return s;
}

bool Exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Deletes a file, read-only or not. True if it is gone afterwards.
bool DeleteFileForce(const wchar_t* path) {
  for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES) return true;
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return false;  // not ours to remove
    if (attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path)) return true;
    Sleep(kDeleteRetryMs);
  }
  return !Exists(path);
}

}  // namespace

bool CUninstaller::Init(const wchar_t* selfPath) {
  if (!FormatW(m_selfPath, L"%s", selfPath) || !FormatW(m_installDir, L"%s", selfPath))
    return false;
  if (!PathRemoveFileSpecW(m_installDir) || !m_installDir[0]) return false;
  // A drive root keeps its backslash; never join "C:\" and "\x" into "C:\\x".
  const wchar_t* sep = PathIsRootW(m_installDir) ? L"" : L"\\";
  if (!FormatW(m_mainExe, L"%s%s%s", m_installDir, sep, kMainExe) ||
      !FormatW(m_uninstExe, L"%s%s%s", m_installDir, sep, kUninstExe))
    return false;

  // The install's own rules for the shortcut folders.
  CInstallProgress& paths = CInstallProgress::GetInstance();
  paths.InitDefaultPaths();
  if (!paths.m_strProgramsDir[0] || !FormatW(m_programsDir, L"%s", paths.m_strProgramsDir))
    return false;
  const wchar_t* folders[kLinkCount] = {paths.m_strProgramsDir, paths.m_strProgramsDir,
                                        paths.m_strDesktopDir, paths.m_strQuickLaunchDir};
  const wchar_t* names[kLinkCount] = {kMainLink, kUninstLink, kMainLink, kMainLink};
  for (int i = 0; i < kLinkCount; ++i) {
    m_links[i].target = i == 1 ? m_uninstExe : m_mainExe;
    // A folder that could not be looked up gives no link to look for.
    if (!folders[i][0] || folders[i][0] == L'\\' ||
        !FormatW(m_links[i].file, L"%s\\%s", folders[i], names[i]))
      m_links[i].file[0] = L'\0';
  }
  return true;
}

// Each key is ours when its main value names this folder's program; only
// without that value does the folder value decide.
bool CUninstaller::OwnsUninstallEntry() const {
  wchar_t value[MAX_PATH];
  if (ReadPathValue(kUninstallKey, L"UninstallString", value))
    return SamePath(Unquote(value), m_uninstExe);
  return ReadPathValue(kUninstallKey, L"InstallLocation", value) &&
         SamePath(value, m_installDir);
}

bool CUninstaller::OwnsAppPath() const {
  wchar_t value[MAX_PATH];
  if (ReadPathValue(kAppPathKey, L"", value)) return SamePath(Unquote(value), m_mainExe);
  return ReadPathValue(kAppPathKey, L"Path", value) && SamePath(value, m_installDir);
}

bool CUninstaller::OwnsLink(const Link& link) const {
  wchar_t target[MAX_PATH];
  return link.file[0] && Exists(link.file) && ReadLinkTarget(link.file, target) &&
         SamePath(target, link.target);
}

bool CUninstaller::IsInstalled() const {
  if (Exists(m_mainExe) || OwnsUninstallEntry() || OwnsAppPath()) return true;
  for (const Link& link : m_links)
    if (OwnsLink(link)) return true;
  return false;
}

bool CUninstaller::IsInstalledUninstaller() const {
  return SamePath(m_selfPath, m_uninstExe);
}

int CUninstaller::Remove() {
  bool complete = true;

  // The product first: a running copy keeps its file.
  if (Exists(m_mainExe)) {
    EndProcessesOf(m_mainExe, kEndTimeoutMs);
    if (!DeleteFileForce(m_mainExe)) complete = false;
  }

  // Links are decided by their target before anything else changes.
  for (const Link& link : m_links)
    if (OwnsLink(link) && !DeleteFileForce(link.file)) complete = false;
  // The group goes only if nothing else is left in it.
  RemoveDirectoryW(m_programsDir);

  if (OwnsUninstallEntry() && SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey) != ERROR_SUCCESS)
    complete = false;
  if (OwnsAppPath() && SHDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPathKey) != ERROR_SUCCESS)
    complete = false;
  // A key still there names another folder: another install's, left alone.
  return complete ? kUninstallDone : kUninstallIncomplete;
}

}  // namespace tov
