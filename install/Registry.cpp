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

void SetDword(const wchar_t* key, const wchar_t* name, DWORD data) {
  SHSetValueW(HKEY_LOCAL_MACHINE, key, name, REG_DWORD, &data, sizeof data);
}

// Size of a file in bytes; 0 if it cannot be read.
ULONGLONG FileSize(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

void CInstallProgress::WriteUninstallEntry() {
  wchar_t text[MAX_PATH];
  FormatW(text, L"%s", kProductName);
  SetString(kUninstallKey, L"DisplayName", text);

  // A path that does not fit names no program: its values stay unwritten.
  wchar_t mainExe[MAX_PATH], uninstExe[MAX_PATH];
  bool haveMain = JoinPath(mainExe, m_strInstallDir, kMainExe);
  bool haveUninst = JoinPath(uninstExe, m_strInstallDir, kUninstExe);

  // Quoted: with a blank in the folder, an unquoted command line could make
  // Windows start C:\Program.exe or the like instead of the uninstaller.
  wchar_t command[MAX_PATH + 8];
  if (haveUninst && FormatW(command, L"\"%s\"", uninstExe))
    SetString(kUninstallKey, L"UninstallString", command);

  SetString(kUninstallKey, L"DisplayVersion", kProductVersion);
  SetString(kUninstallKey, L"Publisher", kProductName);
  SetString(kUninstallKey, L"HelpLink", kHelpLink);
  SetString(kUninstallKey, L"InstallLocation", m_strInstallDir);

  // What Programs and Features shows beside the name (icon, size, date),
  // and the silent uninstall that deployment tools run.
  if (haveMain && FormatW(command, L"\"%s\",0", mainExe))
    SetString(kUninstallKey, L"DisplayIcon", command);
  if (haveUninst && FormatW(command, L"\"%s\" /S", uninstExe))
    SetString(kUninstallKey, L"QuietUninstallString", command);
  ULONGLONG bytes = FileSize(mainExe) + FileSize(uninstExe);  // an empty path counts 0
  SetDword(kUninstallKey, L"EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024));
  SYSTEMTIME today;
  GetLocalTime(&today);
  if (FormatW(text, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay))
    SetString(kUninstallKey, L"InstallDate", text);
  SetDword(kUninstallKey, L"NoModify", 1);
  SetDword(kUninstallKey, L"NoRepair", 1);
}

void CInstallProgress::WriteAppPath() {
  wchar_t exe[MAX_PATH];
  // A cut-off path would name some other file: leave the value unwritten.
  if (JoinPath(exe, m_strInstallDir, kMainExe)) SetString(kAppPathKey, L"", exe);
  SetString(kAppPathKey, L"Path", m_strInstallDir);
}

}  // namespace tov
