#include "UtilWindow.h"

#include "Format.h"
#include "InstallProgress.h"
#include "Product.h"
#include "Shortcuts.h"

namespace tov {

bool CUtilWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  return DispatchMessageMap(*this, kMap, msg, wParam, lParam, result);
}

LRESULT CUtilWindow::OnPrepareFiles() {
  CInstallProgress& ctx = CInstallProgress::GetInstance();
  ctx.PrepareFiles();
  // While the user still looks at the window: load what the links need.
  wchar_t staged[MAX_PATH];
  if (ctx.m_strUnpackDir[0] && FormatW(staged, L"%s\\%s", ctx.m_strUnpackDir, kMainExe))
    WarmUpShortcuts(staged);
  return 0;
}

LRESULT CUtilWindow::OnStartInstall(HWND notifyWnd) {
  CInstallProgress::GetInstance().Install(notifyWnd);
  return 0;
}

}  // namespace tov
