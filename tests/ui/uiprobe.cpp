// Looks at the installer's windows from outside, for the GUI test scripts:
// what X screenshots cannot tell (tooltip texts, keyboard focus, message box
// texts, the foreground window, what a screen reader reads). Prints UTF-8
// lines.
//   uiprobe tooltips            texts of the visible tooltip windows
//   uiprobe focus TITLE         control id that has the focus in TITLE's thread
//   uiprobe texts TITLE         texts of the children of the window TITLE
//   uiprobe foreground          text of the foreground window
//   uiprobe count TITLE         windows titled TITLE: "<all> <visible>"
//   uiprobe close TITLE         posts WM_CLOSE to the window TITLE, shown or
//                               not, as "end task" or a log-off does
//   uiprobe rect TITLE          where the system has the window: "<x> <y> <w> <h>"
//   uiprobe dpi TITLE           the window's DPI awareness (0 unaware, 1 system,
//                               2 per monitor) and the DPI the system gives
//                               it: "<awareness> <dpi>"
//   uiprobe hold NAME MS        takes the mutex NAME as an installer does,
//                               prints "held", and after MS ends without
//                               releasing it (it is then abandoned)
//   uiprobe names TITLE         the accessible names (MSAA, as screen readers
//                               ask) of the window TITLE and of its children:
//                               "<name>", then "<control id> <name>" each
#include <windows.h>
#include <oleacc.h>

#include <string>

namespace {

void Print(const std::wstring& line) {
  std::wstring text = line + L"\n";
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                              0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), n, &written, nullptr);
}

// WM_GETTEXT, which the system carries across processes.
std::wstring TextOf(HWND h) {
  wchar_t buf[512] = L"";
  DWORD_PTR unused;
  SendMessageTimeoutW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000,
                      &unused);
  return buf;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[128] = L"";
  GetClassNameW(h, buf, 128);
  return buf;
}

BOOL CALLBACK PrintTooltips(HWND h, LPARAM) {
  if (IsWindowVisible(h) && lstrcmpiW(ClassOf(h).c_str(), L"tooltips_class32") == 0)
    Print(TextOf(h));
  return TRUE;
}

BOOL CALLBACK PrintChildText(HWND h, LPARAM) {
  std::wstring t = TextOf(h);
  if (!t.empty()) Print(t);
  return TRUE;
}

struct Count {
  const wchar_t* title;
  int all = 0, visible = 0;
};
BOOL CALLBACK CountTitled(HWND h, LPARAM lp) {
  auto* c = reinterpret_cast<Count*>(lp);
  wchar_t buf[256] = L"";
  GetWindowTextW(h, buf, 256);
  if (lstrcmpW(buf, c->title) == 0) {
    ++c->all;
    if (IsWindowVisible(h)) ++c->visible;
  }
  return TRUE;
}

// The name of the window's client object, as AccessibleObjectFromWindow
// gives it to a screen reader; "(none)" when there is none.
std::wstring AccessibleName(HWND h) {
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&acc))) ||
      !acc)
    return L"(none)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::wstring result = L"(none)";
  if (acc->get_accName(self, &name) == S_OK && name) result = name;
  SysFreeString(name);
  acc->Release();
  return result;
}

BOOL CALLBACK PrintChildName(HWND h, LPARAM) {
  Print(std::to_wstring(GetDlgCtrlID(h)) + L" " + AccessibleName(h));
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::wstring cmd = argv[1];
  if (cmd == L"tooltips") {
    EnumWindows(PrintTooltips, 0);
    return 0;
  }
  if (cmd == L"foreground") {
    HWND h = GetForegroundWindow();
    Print(h ? TextOf(h) : L"");
    return 0;
  }
  if (argc < 3) return 2;
  if (cmd == L"hold" && argc >= 4) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, argv[2]);
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return 1;
    Print(L"held");
    Sleep(static_cast<DWORD>(_wtoi(argv[3])));
    return 0;
  }
  if (cmd == L"count") {
    Count c;
    c.title = argv[2];
    EnumWindows(CountTitled, reinterpret_cast<LPARAM>(&c));
    Print(std::to_wstring(c.all) + L" " + std::to_wstring(c.visible));
    return 0;
  }
  HWND w = FindWindowW(nullptr, argv[2]);
  if (!w) return 1;
  if (cmd == L"focus") {
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gti) || !gti.hwndFocus) {
      Print(L"none");
      return 0;
    }
    Print(std::to_wstring(GetDlgCtrlID(gti.hwndFocus)));
    return 0;
  }
  if (cmd == L"rect") {
    // The window's thread answers first: waiting for messages it also takes
    // in its pending X events, which under Wine move the system's record of
    // the window. That is not strictly ordered with the sent message; the
    // caller's remedy for a difference is harmless when there was none.
    DWORD_PTR unused;
    SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &unused);
    RECT r;
    if (!GetWindowRect(w, &r)) return 1;
    Print(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
          std::to_wstring(r.right - r.left) + L" " + std::to_wstring(r.bottom - r.top));
    return 0;
  }
  if (cmd == L"dpi") {
    // Newer than the headers' WINVER: bound at run time.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto context = reinterpret_cast<void*(WINAPI*)(HWND)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    auto awareness = reinterpret_cast<int(WINAPI*)(void*)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    auto dpi = reinterpret_cast<UINT(WINAPI*)(HWND)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    if (!context || !awareness || !dpi) return 1;
    Print(std::to_wstring(awareness(context(w))) + L" " + std::to_wstring(dpi(w)));
    return 0;
  }
  if (cmd == L"texts") {
    EnumChildWindows(w, PrintChildText, 0);
    return 0;
  }
  if (cmd == L"names") {
    CoInitialize(nullptr);
    Print(AccessibleName(w));
    EnumChildWindows(w, PrintChildName, 0);
    CoUninitialize();
    return 0;
  }
  if (cmd == L"close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
  return 2;
}
