#include "InstallProgress.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "FileUtils.h"
#include "Format.h"
#include "Product.h"

namespace tov {

namespace {
// Derived only to reach the protected constructor from here.
struct CInstance : CInstallProgress {};
}  // namespace

CInstallProgress& CInstallProgress::GetInstance() {
  static CInstance instance;
  return instance;
}

void CInstallProgress::InitDefaultPaths() {
  // An installed copy's App Paths entry names its main program: reinstall
  // into that folder.
  wchar_t appPath[MAX_PATH] = L"";
  DWORD size = sizeof appPath;
  bool found = SHGetValueW(HKEY_LOCAL_MACHINE, kAppPathKey, L"", nullptr, appPath, &size) ==
                   ERROR_SUCCESS &&
               PathFileExistsW(appPath);
  if (found) {
    appPath[MAX_PATH - 1] = L'\0';  // the value need not be terminated
    PathRemoveFileSpecW(appPath);
    FormatW(m_strInstallDir, L"%s", appPath);
  } else {
    wchar_t appData[MAX_PATH] = L"";
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    FormatW(m_strInstallDir, L"%s\\%s", appData, kProductName);
  }

  wchar_t folder[MAX_PATH] = L"";
  SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_PROGRAMS, FALSE);
  FormatW(m_strProgramsDir, L"%s\\%s", folder, kProductName);

  folder[0] = L'\0';
  SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_DESKTOPDIRECTORY, FALSE);
  FormatW(m_strDesktopDir, L"%s", folder);

  folder[0] = L'\0';
  LPITEMIDLIST idl = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &idl)) && idl) {
    SHGetPathFromIDListW(idl, folder);
    CoTaskMemFree(idl);
  }
  FormatW(m_strQuickLaunchDir, L"%s%s", folder, kQuickLaunchSub);
}

void CInstallProgress::RemoveTempFiles() {
  // DeleteDirectoryTree refuses the empty path staging leaves when it could
  // make no folder.
  if (m_bPrepared) DeleteDirectoryTree(m_strTempDir);
}

}  // namespace tov
