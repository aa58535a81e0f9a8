#pragma once
// Shared pieces of the payload tests: where the built programs are, the
// state of the test prefix, programs run to the end of all they start, and
// an install laid down with the install's own names.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace tovtest {

// A built program of this build, as a Windows path (Z:\...).
std::wstring BuiltProgram(const char* unixPath);
std::wstring ProductExe();  // tovelin.exe
std::wstring UninstExe();   // UnInst.exe
std::wstring SetupExe();    // TovelinSetup.exe

std::wstring Join(const std::wstring& folder, const std::wstring& name);
bool Exists(const std::wstring& path);
void WriteTextFile(const std::wstring& path, const char* text);
// A file's bytes, empty if it cannot be read (shared as a scanner shares).
std::string ReadFileBytes(const std::wstring& path);

// Everything a user sees of the prefix that an install may change: the
// files and folders under C:\users and C:\ProgramData, and the registry
// keys under HKLM's Uninstall and App Paths lists. Entry -> description
// (attributes, size or data), so two states compare with ==.
using State = std::map<std::wstring, std::wstring>;
State Snapshot();
// The entries that differ between two states, one per line, for messages.
std::wstring Difference(const State& before, const State& after);

// A program run in a job object, so that the end of everything it started
// can be waited for.
class CJobRun {
 public:
  explicit CJobRun(const std::wstring& cmdline);
  ~CJobRun();
  bool Started() const { return process_ != nullptr; }
  // Waits until the program and every process it started have ended.
  // Returns its exit code, or -1 if it was not started or did not end.
  int Wait();

 private:
  HANDLE job_ = nullptr;
  HANDLE process_ = nullptr;
};
inline int RunToEnd(const std::wstring& cmdline) { return CJobRun(cmdline).Wait(); }

// The message box titled `title` once it is shown (null if none within
// 30 s), its text, and a click on one of its buttons (IDYES, IDNO, IDOK).
HWND WaitForMessageBox(const wchar_t* title);
std::wstring MessageBoxText(HWND box);
void ClickButton(HWND box, int id);
// Starts a program without waiting; the handle is the caller's to close.
HANDLE Start(const std::wstring& exe, const std::wstring& args = L"");
bool HasEnded(HANDLE process);

// Processes the pending removals of a restart (wineboot -r).
void Restart();

// The install's folders for links, from the install's own rules.
struct LinkFolders {
  std::wstring programs, desktop, quickLaunch;
};
LinkFolders InstallLinkFolders();

// Lays down an install into `dir` the way the installer makes it: both
// programs copied (read-only, as unpacked from the payload), the uninstall
// entry and App Paths values, the program group and the four links (the
// Quick Launch one only where that folder exists).
void LayDownInstall(const std::wstring& dir);
// Makes a link the way the install does: target and working folder only.
bool MakeLink(const std::wstring& target, const std::wstring& link);
std::wstring LinkTarget(const std::wstring& link);

// Registry helpers under HKEY_LOCAL_MACHINE.
std::wstring RegString(const wchar_t* key, const wchar_t* name);
void SetRegString(const wchar_t* key, const wchar_t* name, const std::wstring& value);
bool RegKeyExists(const wchar_t* key);

}  // namespace tovtest
