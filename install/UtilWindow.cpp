#include "UtilWindow.h"

#include "InstallProgress.h"

namespace tov {

bool CUtilWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  return DispatchMessageMap(*this, kMap, msg, wParam, lParam, result);
}

LRESULT CUtilWindow::OnPrepareFiles() {
  CInstallProgress::GetInstance().PrepareFiles();
  return 0;
}

LRESULT CUtilWindow::OnStartInstall(HWND notifyWnd) {
  CInstallProgress::GetInstance().Install(notifyWnd);
  return 0;
}

}  // namespace tov
