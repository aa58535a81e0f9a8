#pragma once
// The product's fixed names, folders, registry keys and messages. The
// installer and the uninstaller both use these, so that what one writes the
// other finds.
#include <windows.h>

namespace tov {

constexpr const wchar_t* kProductName = L"Tovelin";
constexpr const wchar_t* kProductVersion = L"1.0.0.8";
constexpr const wchar_t* kTitleFormat = L"%s 安装";  // the installer's title

constexpr const wchar_t* kMainExe = L"tovelin.exe";
constexpr const wchar_t* kUninstExe = L"UnInst.exe";

// Staging, under the temporary folder.
constexpr const wchar_t* kUnpackSub = L"tovbox";
constexpr const wchar_t* kPayloadType = L"BIN";
constexpr int kPayloadId = 228;

// Registry, under HKEY_LOCAL_MACHINE.
constexpr const wchar_t* kAppPathKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tovelin.exe";
constexpr const wchar_t* kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{6F3A9D2E-51B7-4C08-9E1D-A2C47B5F0D93}";
constexpr const wchar_t* kHelpLink = L"https://forum.tovelin.com/";

// Shortcut files, in the program group, on the desktop and in Quick Launch.
constexpr const wchar_t* kMainLink = L"Tovelin.lnk";
constexpr const wchar_t* kUninstLink = L"卸载Tovelin.lnk";
constexpr const wchar_t* kQuickLaunchSub = L"Microsoft\\Internet Explorer\\Quick Launch";

// The one error the user sees: the install folder does not accept files.
constexpr const wchar_t* kErrorTitle = L"错误";
constexpr const wchar_t* kErrorText = L"无法将文件放入安装目录，请选择其它目录后再安装。";

// Private messages between the installer window and the worker.
constexpr UINT WM_PREPARE_FILES = 0x1401;     // worker -> its utility window
constexpr UINT WM_START_INSTALL = 0x1402;     // window -> worker; wParam: the window
constexpr UINT WM_INSTALL_FINISHED = 0x3402;  // worker -> window: installed
// worker -> window: the error was shown; nothing registered, linked or
// started, though the main program may already be the new one
// (CInstallProgress::Install).
constexpr UINT WM_INSTALL_FAILED = 0x3403;

}  // namespace tov
