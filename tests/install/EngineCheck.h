#pragma once
// What an install leaves in the test prefix, read back the way the user's
// system sees it: folders, registry values, shell links, processes.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace tovtest {

bool IsDir(const std::wstring& path);
// Names in a folder, "." and ".." left out, sorted.
std::vector<std::wstring> ListFolder(const std::wstring& folder);
std::wstring TempPath();  // GetTempPathW: ends in a backslash

// One registry value under HKEY_LOCAL_MACHINE.
struct RegValue {
  DWORD type = 0;
  std::vector<BYTE> data;
  bool operator==(const RegValue& o) const { return type == o.type && data == o.data; }
};
bool ReadValue(const wchar_t* key, const wchar_t* name, RegValue* out);
// All values of a key, by name; empty if the key is missing.
std::map<std::wstring, RegValue> ReadKey(const wchar_t* key);
bool KeyExists(const wchar_t* key);
void DeleteKey(const wchar_t* key);
// A REG_SZ value's data as the exact bytes SHSetValueW stores: text + NUL.
RegValue Sz(const std::wstring& text);

// A shell link read back through IShellLinkW (COM must be initialised).
struct Link {
  bool loaded = false;
  std::wstring path, workDir, args;
  bool operator==(const Link& o) const {
    return loaded == o.loaded && path == o.path && workDir == o.workDir && args == o.args;
  }
};
Link LoadLink(const std::wstring& file);

// Processes of this prefix whose first module is exactly `exe` (case
// ignored), this process left out.
std::vector<DWORD> ProcessesOf(const std::wstring& exe);
// Ends those processes by force (the stand-ins that never end, the
// products a test started) and waits up to 5 s for them. True if all are
// gone.
bool KillProcessesOf(const std::wstring& exe);
// The parent process of `pid`, from a process snapshot; 0 if unknown.
DWORD ParentOf(DWORD pid);

// The Windows path of a Unix path (Wine only); empty if unknown.
std::wstring DosPath(const char* unixPath);

}  // namespace tovtest
