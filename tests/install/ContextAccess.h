#pragma once
// The install context's record as the tests set it: an install, its links or
// a staging folder placed where a test wants them. What they read goes
// through the context's own accessors.
#include <windows.h>

#include "InstallProgress.h"

namespace tov {

struct InstallProgressTestAccess {
  using Path = wchar_t (&)[MAX_PATH];
  static Path InstallDir(CInstallProgress& c) { return c.m_strInstallDir; }
  static Path ProgramsDir(CInstallProgress& c) { return c.m_strProgramsDir; }
  static Path DesktopDir(CInstallProgress& c) { return c.m_strDesktopDir; }
  static Path QuickLaunchDir(CInstallProgress& c) { return c.m_strQuickLaunchDir; }
  static Path TempDir(CInstallProgress& c) { return c.m_strTempDir; }
  static Path UnpackDir(CInstallProgress& c) { return c.m_strUnpackDir; }
  static void SetPrepared(CInstallProgress& c, bool prepared) { c.m_bPrepared = prepared; }
};

}  // namespace tov
