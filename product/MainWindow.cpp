#include "MainWindow.h"

#include "Format.h"
#include "Product.h"

namespace tov {

namespace {

// Latin text only, in a face every Windows has (or substitutes): the version
// line needs no Chinese, and a face chosen for Chinese may lack Latin glyphs.
constexpr const wchar_t* kFontFace = L"Segoe UI";
constexpr int kWidth = 420;
constexpr int kHeight = 240;
constexpr int kNameHeight = 36;  // pixels, name line
constexpr int kTextHeight = 18;  // pixels, version line
constexpr int kLineGap = 12;
constexpr DWORD kSlowSaveMs = 2000;     // /end:slow and /end:later, by default
constexpr DWORD kUserAnswersMs = 1000;  // the user answers "save" (/end:refuse)
constexpr UINT_PTR kAnswerTimer = 1;
constexpr UINT WM_SAVE_LATER = WM_APP + 1;  // the save, from the message loop

// True if `s` begins with `prefix` (case ignored); `rest` is what follows.
bool TakePrefix(const wchar_t* s, const wchar_t* prefix, const wchar_t** rest) {
  int n = lstrlenW(prefix);
  if (CompareStringOrdinal(s, lstrlenW(s) < n ? lstrlenW(s) : n, prefix, n, TRUE) != CSTR_EQUAL)
    return false;
  *rest = s + n;
  return true;
}

// Writes `text` to `path` whole: into a file beside it, then renamed over it.
void SaveState(const wchar_t* path, const char* text) {
  wchar_t beside[MAX_PATH];
  if (!FormatW(beside, L"%s.tmp", path)) return;
  CFileHandle file(
      CreateFileW(beside, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD size = static_cast<DWORD>(lstrlenA(text)), written = 0;
  bool ok = WriteFile(file.Get(), text, size, &written, nullptr) && written == size &&
            FlushFileBuffers(file.Get());
  file.Reset();
  if (!ok || !MoveFileExW(beside, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    DeleteFileW(beside);
}

HFONT MakeFont(int height, int weight) {
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, kFontFace);
}

}  // namespace

struct CMainWindowMap {
  using W = CMainWindow;
  static constexpr CMsgEntry<W> kMap[] = {
      MsgEntry<W>(WM_CREATE, [](W& w, WPARAM, LPARAM, bool&) { return w.OnCreate(); }),
      MsgEntry<W>(WM_PAINT,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    w.OnPaint();
                    return 0;
                  }),
      // Asked whether the session may end: yes, unless it asks its user
      // first, who answers a moment later.
      MsgEntry<W>(WM_QUERYENDSESSION,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    if (w.m_endMode != W::EndMode::Refuse) return TRUE;
                    SetTimer(w.m_hWnd, kAnswerTimer, w.m_delayMs, nullptr);
                    return FALSE;
                  }),
      MsgEntry<W>(WM_TIMER,
                  [](W& w, WPARAM id, LPARAM, bool& handled) -> LRESULT {
                    handled = id == kAnswerTimer;
                    if (handled) {
                      KillTimer(w.m_hWnd, kAnswerTimer);
                      w.OnEnd("saved at session end\r\n");
                    }
                    return 0;
                  }),
      // Asked to end (by the session's end, or an installer updating the
      // product), or closed: saved, then ended.
      MsgEntry<W>(WM_ENDSESSION,
                  [](W& w, WPARAM wp, LPARAM, bool&) -> LRESULT {
                    if (!wp) return 0;
                    if (w.m_endMode == W::EndMode::Later)
                      PostMessageW(w.m_hWnd, WM_SAVE_LATER, 0, 0);
                    else
                      w.OnEnd("saved at session end\r\n");
                    return 0;
                  }),
      MsgEntry<W>(WM_SAVE_LATER,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    Sleep(w.m_delayMs);
                    if (w.m_statePath[0]) SaveState(w.m_statePath, "saved at session end\r\n");
                    DestroyWindow(w.m_hWnd);
                    return 0;
                  }),
      MsgEntry<W>(WM_CLOSE,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    w.OnEnd("saved at close\r\n");
                    return 0;
                  }),
      MsgEntry<W>(WM_DESTROY,
                  [](W& w, WPARAM, LPARAM, bool&) -> LRESULT {
                    w.OnDestroy();
                    return 0;
                  }),
  };
};

void CMainWindow::ModifyWndClass(WNDCLASSEXW& wc) {
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
}

void CMainWindow::ReadOptions(const wchar_t* commandLine) {
  const wchar_t* p = commandLine ? commandLine : L"";
  // The program's own name, quoted or not.
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {
    }
    if (*p) ++p;
  }
  while (*p && *p != L' ' && *p != L'\t') ++p;
  for (;;) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (!*p) return;
    const wchar_t* rest;
    if (TakePrefix(p, L"/state:", &rest)) {
      // The rest of the line, without enclosing quotes.
      int n = lstrlenW(rest);
      if (n >= 2 && rest[0] == L'"' && rest[n - 1] == L'"') {
        ++rest;
        n -= 2;
      }
      if (n >= MAX_PATH) return;
      lstrcpynW(m_statePath, rest, n + 1);
      return;
    }
    struct Mode {
      const wchar_t* name;
      EndMode mode;
      DWORD delayMs;
    };
    static constexpr Mode kModes[] = {
        {L"/end:slow", EndMode::Slow, kSlowSaveMs},
        {L"/end:later", EndMode::Later, kSlowSaveMs},
        {L"/end:never", EndMode::Never, 0},
        {L"/end:refuse", EndMode::Refuse, kUserAnswersMs},
    };
    for (const Mode& mode : kModes) {
      if (!TakePrefix(p, mode.name, &rest) || (*rest && *rest != L':' && *rest != L' ' &&
                                               *rest != L'\t'))
        continue;
      m_endMode = mode.mode;
      m_delayMs = mode.delayMs;
      // ":MS", a delay of its own.
      if (*rest == L':') {
        DWORD ms = 0;
        for (++rest; *rest >= L'0' && *rest <= L'9' && ms < 600000; ++rest)
          ms = ms * 10 + static_cast<DWORD>(*rest - L'0');
        m_delayMs = ms;
      }
      break;
    }
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
}

HWND CMainWindow::Create() {
  RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + kWidth, CW_USEDEFAULT + kHeight};
  return CWindowImpl::Create(nullptr, kProductName, WS_OVERLAPPEDWINDOW, 0, &rect);
}

bool CMainWindow::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam,
                                       LRESULT& result) {
  return DispatchMessageMap(*this, CMainWindowMap::kMap, msg, wParam, lParam, result);
}

LRESULT CMainWindow::OnCreate() {
  m_nameFont.Reset(MakeFont(kNameHeight, FW_BOLD));
  m_textFont.Reset(MakeFont(kTextHeight, FW_NORMAL));
  return 0;
}

void CMainWindow::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(m_hWnd, &client);
  int middle = (client.top + client.bottom) / 2;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));

  // The name above the middle, the version below it, both centred.
  HGDIOBJ old = SelectObject(dc, m_nameFont.Get());
  RECT name = {client.left, client.top, client.right, middle - kLineGap / 2};
  DrawTextW(dc, kProductName, -1, &name, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, m_textFont.Get());
  RECT line = {client.left, middle + kLineGap / 2, client.right, client.bottom};
  DrawTextW(dc, kProductVersion, -1, &line, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);

  SelectObject(dc, old);
  EndPaint(m_hWnd, &ps);
}

void CMainWindow::OnEnd(const char* how) {
  if (m_endMode == EndMode::Never) return;
  if (m_endMode == EndMode::Slow) Sleep(m_delayMs);
  if (m_statePath[0]) SaveState(m_statePath, how);
  DestroyWindow(m_hWnd);
}

void CMainWindow::OnDestroy() { PostQuitMessage(0); }

}  // namespace tov
