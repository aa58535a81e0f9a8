/*
 * Implements the file helpers for the install tests with plain Win32 calls: scratch folders under
 * %TEMP%, whole-file writes and reads, polling for a file to appear, copying the probe program to
 * a chosen path, and recursive removal. RemoveTree clears read-only bits before deleting, and
 * ScratchDir calls it both before creating its folder and on destruction, so a scratch folder
 * starts empty even when an earlier run left one of the same name.
 */
#include "TestUtil.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace tovtest {

ScratchDir::ScratchDir(const wchar_t* tag) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The counter keeps folders of one process apart, and the process ID keeps apart test programs
  // running at the same time: tag "t" in process 4242 gives tovtest-t-4242-1, then
  // tovtest-t-4242-2.
  static int serial = 0;
  m_path = std::wstring(temp) + L"tovtest-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) +
           L"-" + std::to_wstring(++serial);
  // A crashed earlier run with the same process ID and serial may have left this folder with files
  // in it.
  RemoveTree(m_path);
  CreateDirectoryW(m_path.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { RemoveTree(m_path); }

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file, so the file holds exactly `bytes` afterwards.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  // A short write counts as failure, as does a failed one.
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
            n == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[4096];
  DWORD n;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Without a backslash, find_last_of gives npos and the whole path comes back; "C:\a\b.exe" gives
// "C:\a".
std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring ModuleDir() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return Folder(self);
}

std::wstring ProbeExe() { return ModuleDir() + L"\\tov_probe.exe"; }

bool PlaceProbe(const std::wstring& path) {
  std::wstring dir = Folder(path);
  // The result is ignored: the folder may already exist, and CopyFileW's result decides.
  SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr);
  // FALSE lets an existing file at `path` be overwritten.
  return CopyFileW(ProbeExe().c_str(), path.c_str(), FALSE) != 0;
}

bool WaitForFile(const std::wstring& path, DWORD ms) {
  // Checks every 20 ms; with ms = 10000 that is up to 501 checks, a little over ms in all.
  for (DWORD waited = 0; waited <= ms; waited += 20) {
    if (Exists(path)) return true;
    Sleep(20);
  }
  return false;
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      // DeleteFileW and RemoveDirectoryW refuse read-only entries, such as files unpacked by
      // staging.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A directory reparse point is removed without descending into it, so a junction's target is
      // left untouched.
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(child);
      else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(child.c_str());
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  // The root may be read-only too; when the path does not exist both calls simply fail.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

}  // namespace tovtest
