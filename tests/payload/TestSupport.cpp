/*
 * Helpers for the payload tests, which run under Wine: they turn build paths into Windows paths,
 * read and write files, and record the prefix's files and registry entries as a map that two
 * snapshots compare with. Programs run through CJobRun inside a job object, so a test can wait for
 * every process they start, while Start only launches one and leaves waiting to the caller.
 * Message boxes are found by class and title, read and clicked. LayDownInstall builds a whole
 * install from SetRegString, MakeLink and InstallLinkFolders. MakeLink and LinkTarget use
 * CoCreateInstance, so COM must be initialized on the calling thread first.
 */
#include "TestSupport.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>

#include "FileUtils.h"
#include "InstallProgress.h"
#include "Product.h"

namespace tovtest {

// Prefixes the drive letter Wine gives the Unix root and turns each slash into a backslash, so
// "/b/tovelin.exe" becomes "Z:\b\tovelin.exe".
std::wstring BuiltProgram(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* p = unixPath; *p; ++p) path += *p == '/' ? L'\\' : wchar_t(*p);
  return path;
}
std::wstring ProductExe() { return BuiltProgram(TOV_PRODUCT_EXE); }
std::wstring UninstExe() { return BuiltProgram(TOV_UNINST_EXE); }
std::wstring SetupExe() { return BuiltProgram(TOV_SETUP_EXE); }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder + L"\\" + name;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The open fails while another handle has the file open for writing, since write sharing is not
// granted. Reads in 64 KiB chunks until ReadFile reports zero bytes, which marks the end of the
// file.
std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

// CREATE_ALWAYS truncates an existing file. Any failure is silent, so a caller that needs the file
// must check for it afterwards.
void WriteTextFile(const std::wstring& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD n;
  WriteFile(h, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
  CloseHandle(h);
}

namespace {

// Walks the tree depth first. A reparse-point folder is recorded but not entered. The archive bit
// is masked out so that setting it alone is not a difference: attributes 0x21 on a 10-byte file
// give "attr 1 size 10". Only the low 32 bits of the size are recorded.
void ListFiles(const std::wstring& folder, State& out) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = Join(folder, name);
    wchar_t info[64];
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out[path] = L"<dir>";
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ListFiles(path, out);
    } else {
      swprintf(info, 64, L"attr %lx size %lu", fd.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE,
               fd.nFileSizeLow);
      out[path] = info;
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

// Records the key as "<key>" and each value under "HKLM\key [name]". String data is kept as text,
// and any other type as its type number and length, so a DWORD value reads "4:4 bytes".
void ListKey(HKEY root, const std::wstring& key, State& out) {
  HKEY h;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  out[L"HKLM\\" + key] = L"<key>";
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    BYTE data[4096];
    // Two bytes are held back so that the terminator written below fits even when string data
    // lacks its own.
    DWORD nameLen = 256, dataLen = sizeof data - 2, type = 0;
    if (RegEnumValueW(h, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
    data[dataLen] = data[dataLen + 1] = 0;
    std::wstring value = std::to_wstring(type) + L":";
    if (type == REG_SZ || type == REG_EXPAND_SZ)
      value += reinterpret_cast<const wchar_t*>(data);
    else
      value += std::to_wstring(dataLen) + L" bytes";
    out[L"HKLM\\" + key + L" [" + name + L"]"] = value;
  }
  // Subkey names are gathered and the handle closed before recursing, so only one key is open at a
  // time.
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLen = 256;
    if (RegEnumKeyExW(h, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    subkeys.push_back(name);
  }
  RegCloseKey(h);
  for (const auto& sub : subkeys) ListKey(root, key + L"\\" + sub, out);
}

}  // namespace

// Covers the parts of the prefix the header names. The map is ordered, so two snapshots of equal
// content compare equal with ==.
State Snapshot() {
  State state;
  ListFiles(L"C:\\users", state);
  ListFiles(L"C:\\ProgramData", state);
  ListKey(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", state);
  ListKey(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths", state);
  return state;
}

// Lists entries gone from `before`, entries whose description changed, then new ones, for example
// "  changed: C:\x (attr 1 size 3 -> attr 1 size 9)".
std::wstring Difference(const State& before, const State& after) {
  std::wstring out;
  for (const auto& [k, v] : before) {
    auto it = after.find(k);
    if (it == after.end())
      out += L"  gone: " + k + L"\n";
    else if (it->second != v)
      out += L"  changed: " + k + L" (" + v + L" -> " + it->second + L")\n";
  }
  for (const auto& [k, v] : after)
    if (!before.count(k)) out += L"  new: " + k + L" (" + v + L")\n";
  return out;
}

// If any step fails, process_ stays null and Started() is false.
CJobRun::CJobRun(const std::wstring& cmdline) {
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (!job_) return;
  // Whatever is left when the test gives up goes with the job.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  std::wstring cmd = cmdline;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Started suspended and resumed only after it joins the job, so a child it starts at once cannot
  // fall outside the job.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &si, &pi))
    return;
  AssignProcessToJobObject(job_, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
}

CJobRun::~CJobRun() {
  if (process_) CloseHandle(process_);
  if (job_) CloseHandle(job_);
}

// Allows up to 120 s for the program, then up to 1200 polls of 100 ms for the job's process count
// to reach zero. If the program did not end within its wait, code stays -1.
int CJobRun::Wait() {
  if (!process_) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process_, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process_, &code);
  // Then whatever it started (the uninstaller's removal copy).
  bool ended = false;
  for (int i = 0; i < 1200 && !ended; ++i) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info,
                              nullptr);
    ended = info.ActiveProcesses == 0;
    if (!ended) Sleep(100);
  }
  return ended ? static_cast<int>(code) : -1;
}

// Polls 300 times at 100 ms, about 30 s. "#32770" is the dialog class, and any process's box with
// that title matches.
HWND WaitForMessageBox(const wchar_t* title) {
  for (int i = 0; i < 300; ++i) {
    HWND box = FindWindowW(L"#32770", title);
    if (box && IsWindowVisible(box)) return box;
    Sleep(100);
  }
  return nullptr;
}

std::wstring MessageBoxText(HWND box) {
  // The text is the one static control that holds text (the icon is another).
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32], buf[512];
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0 && GetWindowTextW(child, buf, 512) > 0) text += buf;
  }
  return text;
}

// SendMessageW returns only after the box has handled the click. A missing button id does nothing.
void ClickButton(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (button) SendMessageW(button, BM_CLICK, 0, 0);
}

// WaitForInputIdle lets a windowed program reach its message loop, for up to 10 s, before the
// handle is returned; null means it did not start.
HANDLE Start(const std::wstring& exe, const std::wstring& args) {
  std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return nullptr;
  CloseHandle(pi.hThread);
  WaitForInputIdle(pi.hProcess, 10000);
  return pi.hProcess;
}

bool HasEnded(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// Runs through RunToEnd, so it returns only once wineboot and everything it started have ended.
void Restart() { RunToEnd(L"wineboot.exe -r"); }

// Uses the install's shared CInstallProgress instance and resets its default paths on each call
// before reading the three folders.
LinkFolders InstallLinkFolders() {
  auto& paths = tov::CInstallProgress::GetInstance();
  paths.InitDefaultPaths();
  return {paths.ProgramsDir(), paths.DesktopDir(), paths.QuickLaunchDir()};
}

bool MakeLink(const std::wstring& target, const std::wstring& link) {
  IShellLinkW* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink))))
    return false;
  shellLink->SetPath(target.c_str());
  // The working folder is the target up to its last backslash: "C:\A\b.exe" gives "C:\A".
  std::wstring folder = target.substr(0, target.rfind(L'\\'));
  shellLink->SetWorkingDirectory(folder.c_str());
  IPersistFile* file = nullptr;
  bool ok =
      SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Save(link.c_str(), TRUE));
  if (file) file->Release();
  shellLink->Release();
  return ok;
}

// Returns an empty string if COM, loading or path lookup fails; the path is capped at MAX_PATH.
std::wstring LinkTarget(const std::wstring& link) {
  IShellLinkW* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink))))
    return L"";
  wchar_t target[MAX_PATH] = L"";
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
    // The item list keeps the path's every character; the path text of a
    // link may have gone through the ANSI code page.
    LPITEMIDLIST items = nullptr;
    if (SUCCEEDED(shellLink->GetIDList(&items)) && items) {
      SHGetPathFromIDListW(items, target);
      CoTaskMemFree(items);
    }
  }
  if (file) file->Release();
  shellLink->Release();
  return target;
}

std::wstring RegString(const wchar_t* key, const wchar_t* name) {
  wchar_t value[MAX_PATH] = L"";
  // One character is held back in the zeroed buffer, so the value read is always terminated; a
  // missing value gives an empty string.
  DWORD size = sizeof value - sizeof(wchar_t);
  if (SHGetValueW(HKEY_LOCAL_MACHINE, key, name, nullptr, value, &size) != ERROR_SUCCESS)
    return L"";
  return value;
}

void SetRegString(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
  // The size includes the terminator: "abc" is written as 8 bytes.
  SHSetValueW(HKEY_LOCAL_MACHINE, key, name, REG_SZ, value.c_str(),
              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool RegKeyExists(const wchar_t* key) {
  HKEY h;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Only the program group folder is created. A desktop or Quick Launch link whose folder does not
// exist fails to save, and that failure is ignored, which is how the Quick Launch link appears
// only where the folder exists.
void LayDownInstall(const std::wstring& dir) {
  using namespace tov;
  CreateDirectoryTree(dir.c_str());
  const std::wstring mainExe = Join(dir, kMainExe), uninstExe = Join(dir, kUninstExe);
  CopyFileW(ProductExe().c_str(), mainExe.c_str(), FALSE);
  CopyFileW(UninstExe().c_str(), uninstExe.c_str(), FALSE);
  // Unpacked from an archive made on Windows, both come out read-only.
  SetFileAttributesW(mainExe.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  SetFileAttributesW(uninstExe.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  SetRegString(kUninstallKey, L"DisplayName", kProductName);
  SetRegString(kUninstallKey, L"UninstallString", uninstExe);
  SetRegString(kUninstallKey, L"DisplayVersion", kProductVersion);
  SetRegString(kUninstallKey, L"Publisher", kProductName);
  SetRegString(kUninstallKey, L"HelpLink", kHelpLink);
  SetRegString(kUninstallKey, L"InstallLocation", dir);
  SetRegString(kAppPathKey, L"", mainExe);
  SetRegString(kAppPathKey, L"Path", dir);

  LinkFolders f = InstallLinkFolders();
  CreateDirectoryTree(f.programs.c_str());
  MakeLink(mainExe, Join(f.programs, kMainLink));
  MakeLink(uninstExe, Join(f.programs, kUninstLink));
  MakeLink(mainExe, Join(f.desktop, kMainLink));
  MakeLink(mainExe, Join(f.quickLaunch, kMainLink));
}

}  // namespace tovtest
