#include "UtilWindow.h"

#include "InstallProgress.h"
#include "PathRules.h"
#include "Product.h"
#include "ShellStart.h"
#include "Shortcuts.h"

namespace tov {

// The utility window's entries: only the worker's two requests.
struct CUtilWindowMap {
  using W = CUtilWindow;
  static constexpr CMsgEntry<W> kMap[] = {
      MsgEntry<W>(WM_PREPARE_FILES, [](W& w, WPARAM, LPARAM, bool&) { return w.OnPrepareFiles(); }),
      MsgEntry<W>(WM_START_INSTALL,
                  [](W& w, WPARAM wp, LPARAM, bool&) {
                    return w.OnStartInstall(reinterpret_cast<HWND>(wp));
                  }),
  };
};

bool CUtilWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  return DispatchMessageMap(*this, CUtilWindowMap::kMap, msg, wParam, lParam, result);
}

LRESULT CUtilWindow::OnPrepareFiles() {
  CInstallProgress& ctx = CInstallProgress::GetInstance();
  // The shell's dispatch object is looked for on a thread of its own, beside
  // staging.
  WarmUpShellStart();
  ctx.PrepareFiles();
  // A click that came while staging is next: warming up now would only make
  // it wait, for what the install loads as it goes anyway.
  MSG click;
  if (PeekMessageW(&click, m_hWnd, WM_START_INSTALL, WM_START_INSTALL, PM_NOREMOVE)) return 0;
  // While the user still looks at the window: load what the links need.
  wchar_t staged[MAX_PATH];
  if (JoinPath(staged, ctx.UnpackDir(), kMainExe)) WarmUpShortcuts(staged);
  return 0;
}

LRESULT CUtilWindow::OnStartInstall(HWND notifyWnd) {
  CInstallProgress::GetInstance().Install(notifyWnd);
  return 0;
}

}  // namespace tov
