#include "InstallProgress.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "FileRules.h"
#include "FileUtils.h"
#include "Format.h"
#include "PathRules.h"
#include "Product.h"

namespace tov {

namespace {
// Derived only to reach the protected constructor from here.
struct CInstance : CInstallProgress {};
}  // namespace

CInstallProgress& CInstallProgress::GetInstance() {
  // On the heap: as a static object its path buffers would be stored in
  // the program file (its vtable pointer makes it initialised data).
  static CInstallProgress* instance = new CInstance();  // never destroyed
  return *instance;
}

void CInstallProgress::InitDefaultPaths() {
  // The roaming folder, looked up once: it holds the default install folder
  // and the Quick Launch folder.
  wchar_t appData[MAX_PATH];
  GetShellFolder(CSIDL_APPDATA, appData);
  // An installed copy's App Paths entry names its main program: reinstall
  // into that folder. Only a full path counts: a relative one would be found
  // in whatever folder is current, and a program at a drive root would make
  // the root the install folder.
  wchar_t appPath[MAX_PATH];
  if (ReadMachineString(kAppPathKey, L"", appPath) && IsFullPath(appPath) &&
      PathExists(appPath) && PathRemoveFileSpecW(appPath) && IsFullPath(appPath)) {
    FormatW(m_strInstallDir, L"%s", appPath);
  } else {
    JoinPath(m_strInstallDir, appData, kProductName);
  }

  wchar_t folder[MAX_PATH];
  GetShellFolder(CSIDL_COMMON_PROGRAMS, folder);
  JoinPath(m_strProgramsDir, folder, kProductName);
  GetShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY, m_strDesktopDir);
  JoinPath(m_strQuickLaunchDir, appData, kQuickLaunchSub);
}

void CInstallProgress::RemoveTempFiles() {
  // DeleteDirectoryTree refuses the empty path staging leaves when it could
  // make no folder.
  if (m_bPrepared) DeleteDirectoryTree(m_strTempDir);
}

}  // namespace tov
