#pragma once
// The product's main window: a normal top-level window titled with the
// product name that shows the product's name and its version. Closing it
// ends the program's message loop, and so does the end of the session
// (WM_ENDSESSION), which is also how an installer or uninstaller asks a
// running copy to end.
//
// What a program with the user's work does at that point, for the tests:
// started with "/state:FILE", it writes FILE (whole: beside it, then renamed
// over it) before it ends, with the line "saved at session end" or "saved at
// close". The end modes, each with an optional delay in milliseconds
// ("/end:slow:8000"):
//   "/end:slow"    takes the delay (2 s) for that save, inside WM_ENDSESSION;
//   "/end:later"   agrees and returns, then saves from its message loop,
//                  taking the delay (2 s) for it, as a program saving a large
//                  document does;
//   "/end:refuse"  refuses to end the session, as a program that first asks
//                  its user whether to save, who answers after the delay
//                  (1 s); then it saves (as at session end) and ends;
//   "/end:never"   neither saves nor ends (it agrees, then goes on).
// Options come before "/state:", whose file name runs to the end of the
// command line. Without options nothing is saved and the window ends at once.
#include <windows.h>

#include "Handles.h"
#include "Window.h"

namespace tov {

class CMainWindow : public CWindowImpl<CMainWindow> {
 public:
  static const wchar_t* GetWndClassName() { return L"TovelinMainWindow"; }
  static void ModifyWndClass(WNDCLASSEXW& wc);

  enum class EndMode { Now, Slow, Later, Never, Refuse };

  // Reads the options above from a command line (the program's own name
  // first). Unknown options are ignored.
  void ReadOptions(const wchar_t* commandLine);

  // Creates the (hidden) window. Null on failure.
  HWND Create();

  bool ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  friend struct CMainWindowMap;
  LRESULT OnCreate();
  void OnPaint();
  // The end of the session, or a close: saves and ends, unless it never ends.
  void OnEnd(const char* how);
  void OnDestroy();

  CGdiObject m_nameFont;
  CGdiObject m_textFont;
  EndMode m_endMode = EndMode::Now;
  DWORD m_delayMs = 0;  // the end mode's delay
  wchar_t m_statePath[MAX_PATH] = L"";
};

}  // namespace tov
