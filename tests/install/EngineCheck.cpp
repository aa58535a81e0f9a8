/*
 * Helpers with which the tests check what the install engine left behind: folder contents, values
 * under HKEY_LOCAL_MACHINE, shortcut files, processes found by their executable's full path, a
 * process's parent, and Wine's mapping of a Unix path to a DOS path. Each helper reports a failure
 * as an empty or false result rather than an error, so a check that finds nothing simply fails its
 * comparison.
 */
#include "EngineCheck.h"

#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>

namespace tovtest {

bool IsDir(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Names are sorted so that tests can compare them with an expected list in any order; a missing
// folder gives an empty list.
std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (f == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = fd.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(f, &fd));
  FindClose(f);
  std::sort(names.begin(), names.end());
  return names;
}

std::wstring TempPath() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buf);
  // The result keeps the trailing backslash GetTempPathW returns; a failed call gives an empty
  // string.
  return std::wstring(buf, n);
}

bool ReadValue(const wchar_t* key, const wchar_t* name, RegValue* out) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, bytes = 0;
  // The first query only learns the size; the second fills the buffer, and the vector is cut to
  // the bytes actually returned.
  LONG rc = RegQueryValueExW(k, name, nullptr, &type, nullptr, &bytes);
  if (rc == ERROR_SUCCESS) {
    out->type = type;
    out->data.resize(bytes);
    rc = RegQueryValueExW(k, name, nullptr, &type, out->data.data(), &bytes);
    out->data.resize(bytes);
  }
  RegCloseKey(k);
  return rc == ERROR_SUCCESS;
}

std::map<std::wstring, RegValue> ReadKey(const wchar_t* key) {
  std::map<std::wstring, RegValue> values;
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return values;
  // Only names are enumerated here; each value is then read by name, and the loop stops at the
  // first enumeration error, including the end of the list.
  for (DWORD i = 0;; ++i) {
    // 16384 characters holds the longest value name the registry allows, with its terminator.
    wchar_t name[16384];
    DWORD nameLen = 16384, type = 0, bytes = 0;
    if (RegEnumValueW(k, i, name, &nameLen, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
      break;
    RegValue v;
    ReadValue(key, name, &v);
    values[name] = v;
  }
  RegCloseKey(k);
  return values;
}

bool KeyExists(const wchar_t* key) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void DeleteKey(const wchar_t* key) {
  // Both results are ignored, so deleting a missing key is no error.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}

RegValue Sz(const std::wstring& text) {
  RegValue v;
  v.type = REG_SZ;
  const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
  // The size includes the terminating null: "ab" gives 3 wide characters, 6 bytes, as a REG_SZ
  // value usually stores it.
  v.data.assign(p, p + (text.size() + 1) * sizeof(wchar_t));
  return v;
}

Link LoadLink(const std::wstring& file) {
  Link link;
  // COM must already be initialised on the calling thread.
  IShellLinkW* sl = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&sl))))
    return link;
  IPersistFile* pf = nullptr;
  if (SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)))) {
    if (SUCCEEDED(pf->Load(file.c_str(), STGM_READ))) {
      wchar_t buf[MAX_PATH * 2] = L"";
      link.loaded = true;
      // SLGP_RAWPATH gives the stored path with environment variables unexpanded; the buffer is
      // cleared between calls so a failed call leaves no earlier text.
      if (sl->GetPath(buf, MAX_PATH * 2, nullptr, SLGP_RAWPATH) == S_OK) link.path = buf;
      buf[0] = 0;
      if (SUCCEEDED(sl->GetWorkingDirectory(buf, MAX_PATH * 2))) link.workDir = buf;
      buf[0] = 0;
      if (SUCCEEDED(sl->GetArguments(buf, MAX_PATH * 2))) link.args = buf;
    }
    pf->Release();
  }
  sl->Release();
  return link;
}

std::vector<DWORD> ProcessesOf(const std::wstring& exe) {
  std::vector<DWORD> found;
  DWORD ids[1024], bytes = 0;
  if (!EnumProcesses(ids, sizeof ids, &bytes)) return found;
  for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
    if (ids[i] == GetCurrentProcessId()) continue;
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
    if (!h) continue;
    HMODULE first;
    DWORD needed;
    wchar_t path[MAX_PATH] = L"";
    // The first module of a process is its executable, compared case-insensitively with `exe`; at
    // most 1024 process ids are looked at, and this process and those that cannot be opened are
    // skipped.
    if (EnumProcessModules(h, &first, sizeof first, &needed) &&
        GetModuleFileNameExW(h, first, path, MAX_PATH) &&
        CompareStringOrdinal(path, -1, exe.c_str(), -1, TRUE) == CSTR_EQUAL)
      found.push_back(ids[i]);
    CloseHandle(h);
  }
  return found;
}

bool KillProcessesOf(const std::wstring& exe) {
  bool all = true;
  for (DWORD pid : ProcessesOf(exe)) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!h) continue;
    TerminateProcess(h, 0);
    // True only when every process that could be opened ended within 5 seconds.
    all = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0 && all;
    CloseHandle(h);
  }
  return all;
}

DWORD ParentOf(DWORD pid) {
  DWORD parent = 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W pe = {};
  pe.dwSize = sizeof pe;
  // The whole snapshot is walked; 0 when `pid` is not in it.
  for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
    if (pe.th32ProcessID == pid) parent = pe.th32ParentProcessID;
  CloseHandle(snap);
  return parent;
}

std::wstring DosPath(const char* unixPath) {
  using Fn = wchar_t*(CDECL*)(const char*);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  // Outside Wine the export is missing and the result is empty.
  if (!fn || !unixPath) return {};
  wchar_t* p = fn(unixPath);
  if (!p) return {};
  std::wstring s = p;
  HeapFree(GetProcessHeap(), 0, p);
  return s;
}

}  // namespace tovtest
