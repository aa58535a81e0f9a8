// "UnInst.exe": removes the install whose folder holds it.
//
//   UnInst.exe        asks once, then removes, then says how it went
//   UnInst.exe /S     silent: no question, no message (scripts, tests); a
//                     product that does not end when asked is moved aside
//                     and goes at the next restart (exit code 5)
//
// The exit code is an UninstallResult (Uninstaller.h): 0 when everything
// was removed. The uninstaller's own file and then the install folder, if
// empty, go after this process has ended (SelfRemoval.h).
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "Format.h"
#include "Handles.h"
#include "Product.h"
#include "SelfRemoval.h"
#include "SystemLibrary.h"
#include "Uninstaller.h"

namespace {

using namespace tov;

constexpr const wchar_t* kSilentSwitch = L"/S";
constexpr const wchar_t* kTitleFormat = L"%s 卸载";
constexpr const wchar_t* kConfirmFormat = L"确定要卸载 %s 吗？";
constexpr const wchar_t* kDoneFormat = L"%s 已成功卸载。";
constexpr const wchar_t* kIncompleteFormat =
    L"%s 未能完全卸载：部分文件正在使用或无法删除。请关闭相关程序后再次卸载。";
constexpr const wchar_t* kNotInstalledFormat = L"未找到已安装的 %s，没有需要卸载的内容。";
constexpr const wchar_t* kNoLocationFormat = L"无法确定 %s 的安装位置，未做任何更改。";
constexpr const wchar_t* kRunningFormat =
    L"%s 正在运行，无法卸载。请关闭该程序后点击“重试”，或点击“取消”退出卸载。";

bool IsSwitch(const wchar_t* arg, const wchar_t* name) {
  return CompareStringOrdinal(arg, -1, name, -1, TRUE) == CSTR_EQUAL;
}

// A message box with the uninstaller's title and the product name filled in.
int ShowMessage(const wchar_t* format, UINT type) {
  wchar_t title[64], text[256];
  FormatW(title, kTitleFormat, kProductName);
  FormatW(text, format, kProductName);
  return MessageBoxW(nullptr, text, title, type | MB_SETFOREGROUND);
}

// The product did not end when asked: the user closes it and tries again.
bool AskRetryWhileRunning() {
  return ShowMessage(kRunningFormat, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
}

UninstallResult Uninstall(bool silent) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  CUninstaller uninstaller;
  if (n == 0 || n >= MAX_PATH || !uninstaller.Init(self)) {
    if (!silent) ShowMessage(kNoLocationFormat, MB_OK | MB_ICONERROR);
    return kUninstallNoLocation;
  }
  if (!uninstaller.IsInstalled()) {
    if (!silent) ShowMessage(kNotInstalledFormat, MB_OK | MB_ICONINFORMATION);
    return kUninstallNotInstalled;
  }
  if (!silent && ShowMessage(kConfirmFormat, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return kUninstallCancelled;

  UninstallResult result = uninstaller.Remove(silent ? nullptr : AskRetryWhileRunning);
  if (result == kUninstallCancelled) return result;
  // The uninstaller goes last, and only when all else is gone: while
  // anything of the install is left, it stays to finish the job later. Only
  // the install's own uninstaller file is removed; a copy under another
  // name or in another folder was not put there by the install.
  if ((result == kUninstallDone || result == kUninstallAtRestart) &&
      uninstaller.IsInstalledUninstaller() && !StartSelfRemoval(self)) {
    RemoveAtRestart(self);
    result = kUninstallIncomplete;
  }
  if (!silent) {
    bool done = result == kUninstallDone;
    ShowMessage(done ? kDoneFormat : kIncompleteFormat,
                MB_OK | (done ? MB_ICONINFORMATION : MB_ICONWARNING));
  }
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  // Before anything can load a DLL that is not one of the system's known
  // ones: this program runs elevated from folders the user can write (the
  // install folder, and as its copy from %TEMP%).
  RestrictDllSearchToSystem();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return kUninstallNoLocation;
  CLocalMemory argvBlock(argv);

  int result;  // the exit code
  if (argc == 4 && IsSwitch(argv[1], kRemoveAfterSwitch)) {
    result = RunSelfRemoval(argv[2], argv[3]);
  } else {
    bool silent = false;
    for (int i = 1; i < argc; ++i)
      if (IsSwitch(argv[i], kSilentSwitch)) silent = true;
    // Links are read through the shell's COM link object.
    HRESULT com = CoInitialize(nullptr);
    result = Uninstall(silent);
    if (SUCCEEDED(com)) CoUninitialize();
  }
  return result;
}
