/*
 * Saves shell links for the install. CreateShortcut makes the shell's link object, sets its
 * target, a working folder cut from the target's path and optional arguments, then saves it
 * through IPersistFile. WarmUpShortcuts makes one such object and drops it without saving.
 * CInstallProgress::CreateShortcuts joins the main and uninstaller paths to the install folder and
 * writes four links into three folders: the program group, the desktop and Quick Launch.
 */
#include "Shortcuts.h"

#include <objidl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "ComIds.h"
#include "FileUtils.h"
#include "Format.h"
#include "Handles.h"
#include "InstallProgress.h"
#include "PathRules.h"
#include "Product.h"

namespace tov {

bool CreateShortcut(const wchar_t* target, const wchar_t* linkFile, const wchar_t* arguments) {
  if (!target || !*target || !linkFile || !*linkFile) return false;
  wchar_t folder[MAX_PATH];
  if (!FormatW(folder, L"%s", target)) return false;
  // The folder is cut from a copy, so `target` stays whole: C:\Tov\tovelin.exe gives C:\Tov.
  PathRemoveFileSpecW(folder);

  CComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW,
                              link.PutVoid())))
    return false;
  link->SetPath(target);
  link->SetWorkingDirectory(folder);
  if (arguments) link->SetArguments(arguments);

  CComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(kIidPersistFile, file.PutVoid()))) return false;
  return SUCCEEDED(file->Save(linkFile, TRUE));
}

void WarmUpShortcuts(const wchar_t* target) {
  CComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(kClsidShellLink, nullptr, CLSCTX_INPROC_SERVER, kIidShellLinkW,
                              link.PutVoid())))
    return;
  if (target && *target) link->SetPath(target);
  CComPtr<IPersistFile> file;
  // The interface is fetched only to load what lies behind it, and it is released on return.
  link->QueryInterface(kIidPersistFile, file.PutVoid());
}

void CInstallProgress::CreateShortcuts() {
  wchar_t mainExe[MAX_PATH];
  wchar_t uninstExe[MAX_PATH];
  // A target that does not fit would name some other file: no link to it.
  bool haveMain = JoinPath(mainExe, m_strInstallDir, kMainExe);
  bool haveUninst = JoinPath(uninstExe, m_strInstallDir, kUninstExe);

  // Only the program group folder is created here; the desktop and Quick Launch folders must
  // already exist.
  CreateDirectoryTree(m_strProgramsDir);

  struct Row {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* target;
  };
  const Row rows[] = {
      {m_strProgramsDir, kMainLink, haveMain ? mainExe : nullptr},
      {m_strProgramsDir, kUninstLink, haveUninst ? uninstExe : nullptr},
      {m_strDesktopDir, kMainLink, haveMain ? mainExe : nullptr},
      {m_strQuickLaunchDir, kMainLink, haveMain ? mainExe : nullptr},
  };
  // A missing folder (no Quick Launch, say) only loses that one link, and so
  // does an empty one (its lookup failed).
  for (const Row& row : rows) {
    wchar_t linkFile[MAX_PATH];
    if (row.target && JoinPath(linkFile, row.folder, row.name))
      CreateShortcut(row.target, linkFile, nullptr);
  }
}

}  // namespace tov
