// The product's two machine-wide registry entries: the uninstall entry in the
// system's list of installed programs, and App Paths, through which the
// system (and the next installer) finds the installed main program.
#include <shlwapi.h>

#include "Format.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "Product.h"

namespace tov {

namespace {

// One REG_SZ value, its terminating NUL counted in the size. The key is
// created if missing; a failed write leaves the value missing.
void SetString(const wchar_t* key, const wchar_t* name, const wchar_t* data) {
  DWORD bytes = static_cast<DWORD>((lstrlenW(data) + 1) * sizeof(wchar_t));
  SHSetValueW(HKEY_LOCAL_MACHINE, key, name, REG_SZ, data, bytes);
}

}  // namespace

void CInstallProgress::WriteUninstallEntry() {
  wchar_t text[MAX_PATH];
  FormatW(text, L"%s", kProductName);
  SetString(kUninstallKey, L"DisplayName", text);

  // Quoted: with a blank in the folder, an unquoted command line could make
  // Windows start C:\Program.exe or the like instead of the uninstaller.
  wchar_t command[MAX_PATH + 2];
  if (FormatW(command, L"\"%s\\%s\"", m_strInstallDir, kUninstExe))
    SetString(kUninstallKey, L"UninstallString", command);

  SetString(kUninstallKey, L"DisplayVersion", kProductVersion);
  SetString(kUninstallKey, L"Publisher", kProductName);
  SetString(kUninstallKey, L"HelpLink", kHelpLink);
  SetString(kUninstallKey, L"InstallLocation", m_strInstallDir);
}

void CInstallProgress::WriteAppPath() {
  wchar_t exe[MAX_PATH];
  // A cut-off path would name some other file: leave the value unwritten.
  if (JoinPath(exe, m_strInstallDir, kMainExe)) SetString(kAppPathKey, L"", exe);
  SetString(kAppPathKey, L"Path", m_strInstallDir);
}

}  // namespace tov
