#pragma once
// Helpers for the engine's tests under Wine: scratch folders, small files,
// the probe program built beside the test programs.
#include <windows.h>

#include <string>

namespace tovtest {

// A fresh, empty folder under %TEMP%, removed (best effort) on destruction.
class ScratchDir {
 public:
  explicit ScratchDir(const wchar_t* tag = L"t");
  ~ScratchDir();
  const std::wstring& Path() const { return m_path; }
  std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

 private:
  std::wstring m_path;
};

bool WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);  // empty if unreadable
bool Exists(const std::wstring& path);
std::wstring Folder(const std::wstring& path);     // the path without its last component
std::wstring ModuleDir();                          // folder of the running test program
std::wstring ProbeExe();                           // tov_probe.exe beside the test program
// Copies the probe program to `path` (creating the folder chain).
bool PlaceProbe(const std::wstring& path);
// Waits up to `ms` for the file to appear.
bool WaitForFile(const std::wstring& path, DWORD ms);
// Removes a folder tree without the code under test (read-only bits cleared).
void RemoveTree(const std::wstring& path);

}  // namespace tovtest
