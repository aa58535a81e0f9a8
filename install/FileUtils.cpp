#include "FileUtils.h"

#include <psapi.h>
#include <shlwapi.h>

#include "Format.h"
#include "Handles.h"
#include "PathRules.h"

namespace tov {

bool IsDirectoryWritable(const wchar_t* folder) {
  if (!folder || !PathIsDirectoryW(folder)) return false;
  // CREATE_NEW never opens an existing file: on a name clash try the next one.
  int tick = static_cast<int>(GetTickCount());
  for (int attempt = 0; attempt < 1024; ++attempt) {
    wchar_t name[16], probe[MAX_PATH];
    if (!FormatW(name, L"%d.tmp", FreshNumber(tick, attempt)) || !JoinPath(probe, folder, name))
      return false;
    CFileHandle probeFile(CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probeFile) {
      probeFile.Reset();
      DeleteFileW(probe);
      return true;
    }
    DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

namespace {

// Removes a link (junction, symbolic link) itself, never what it points to.
bool RemoveLink(const wchar_t* path, DWORD attr) {
  return (attr & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
}

}  // namespace

bool DeleteDirectoryTree(const wchar_t* folder) {
  // Only a full path below a root: an empty one would list "\*.*", the root
  // of the current drive.
  wchar_t pattern[MAX_PATH];
  if (!JoinPath(pattern, folder, L"*.*")) return false;
  // The folder itself may have been swapped for a link (to a folder of the
  // user's, say): listing it would delete what the link points to.
  DWORD rootAttr = GetFileAttributesW(folder);
  if (rootAttr != INVALID_FILE_ATTRIBUTES && (rootAttr & FILE_ATTRIBUTE_REPARSE_POINT))
    return RemoveLink(folder, rootAttr);
  WIN32_FIND_DATAW fd;
  CFindHandle find(FindFirstFileW(pattern, &fd));
  if (!find) return false;
  do {
    if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
    wchar_t path[MAX_PATH];
    // A name that does not fit would be cut into some other path: leave it.
    if (!JoinPath(path, folder, fd.cFileName)) continue;
    DWORD attr = fd.dwFileAttributes;
    if (attr & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(path, attr);
    } else if (attr & FILE_ATTRIBUTE_DIRECTORY) {
      DeleteDirectoryTree(path);
    } else {
      DeleteFileForce(path);
    }
  } while (FindNextFileW(find.Get(), &fd));
  find.Reset();
  SetFileAttributesW(folder, FILE_ATTRIBUTE_ARCHIVE);
  return RemoveDirectoryW(folder);
}

namespace {

// True if `s` begins with `prefix`, ignoring case (ordinal, as the file
// system compares names). No wildcard rules: ';', '*', '?', '[' are plain.
bool StartsWithNoCase(const wchar_t* s, const wchar_t* prefix) {
  int n = lstrlenW(prefix);
  if (lstrlenW(s) < n) return false;
  return CompareStringOrdinal(s, n, prefix, n, TRUE) == CSTR_EQUAL;
}

DWORD WaitForAll(const HANDLE* handles, DWORD count, DWORD timeoutMs) {
  // WaitForMultipleObjects takes at most 64 handles: wait in batches, sharing
  // the one time-out between them.
  DWORD start = GetTickCount();
  for (DWORD done = 0; done < count;) {
    DWORD batch = count - done < MAXIMUM_WAIT_OBJECTS ? count - done : MAXIMUM_WAIT_OBJECTS;
    DWORD left = timeoutMs;
    if (timeoutMs != INFINITE) {
      DWORD spent = GetTickCount() - start;
      left = spent >= timeoutMs ? 0 : timeoutMs - spent;
    }
    DWORD rc = WaitForMultipleObjects(batch, handles + done, TRUE, left);
    if (rc == WAIT_TIMEOUT || rc == WAIT_FAILED) return rc;
    done += batch;
  }
  return WAIT_OBJECT_0;
}

enum class Match { Prefix, SameFile };

KillResult KillMatching(const wchar_t* path, Match match, DWORD timeoutMs) {
  if (!path || !*path) return KillResult::NothingEnded;
  DWORD ids[1024];
  DWORD bytes = 0;
  if (!EnumProcesses(ids, sizeof ids, &bytes)) return KillResult::NothingEnded;
  DWORD count = bytes / sizeof ids[0];
  DWORD self = GetCurrentProcessId();

  // The owners close the ended processes' handles; the plain copies are
  // what the wait takes.
  CHandle ended[1024];
  HANDLE waitFor[1024];
  DWORD nEnded = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (ids[i] == self) continue;
    CHandle process(OpenProcess(
        PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
        ids[i]));
    if (!process) continue;
    HMODULE first;
    DWORD needed;
    if (!EnumProcessModules(process.Get(), &first, sizeof first, &needed)) continue;
    // One unit more than a path can have: a cut-off path fills it.
    wchar_t module[MAX_PATH + 1] = L"";
    DWORD len = GetModuleFileNameExW(process.Get(), first, module, MAX_PATH + 1);
    // Unreadable or cut-off module paths are never taken for a match.
    if (len == 0 || len >= MAX_PATH) continue;
    bool matches =
        match == Match::Prefix ? StartsWithNoCase(module, path) : SamePath(module, path);
    if (!matches) continue;
    if (GetProcessId(process.Get()) == self) continue;
    TerminateProcess(process.Get(), 0);
    waitFor[nEnded] = process.Get();
    ended[nEnded++].Reset(process.Release());
  }
  if (nEnded == 0) return KillResult::NothingEnded;
  DWORD rc = WaitForAll(waitFor, nEnded, timeoutMs);
  if (rc == WAIT_TIMEOUT) return KillResult::TimedOut;
  return rc == WAIT_OBJECT_0 ? KillResult::Ended : KillResult::WaitFailed;
}

}  // namespace

KillResult KillProcessesByPath(const wchar_t* path, DWORD timeoutMs) {
  return KillMatching(path, Match::Prefix, timeoutMs);
}

KillResult KillProcessesOfFile(const wchar_t* exePath, DWORD timeoutMs) {
  return KillMatching(exePath, Match::SameFile, timeoutMs);
}

bool RunProgram(const wchar_t* path, int show, DWORD waitMs) {
  if (!path || !*path) return false;
  // Quoted, and named as the application as well: C:\Users\John Smith\x.exe
  // must never let Windows try C:\Users\John.exe.
  wchar_t cmd[MAX_PATH + 2];
  if (!FormatW(cmd, L"\"%s\"", path)) return false;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(path, cmd, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CHandle process(pi.hProcess);
  CHandle thread(pi.hThread);
  if (waitMs == 0) return true;
  return WaitForSingleObject(process.Get(), waitMs) == WAIT_OBJECT_0;
}

bool WriteResourceToFile(const wchar_t* file, const wchar_t* type, int id) {
  if (!file || !type || !id) return false;
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!res) return false;
  HGLOBAL mem = LoadResource(nullptr, res);
  const void* data = mem ? LockResource(mem) : nullptr;
  DWORD size = SizeofResource(nullptr, res);
  if (!data) return false;
  CFileHandle out(CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;
  DWORD written = 0;
  bool ok = WriteFile(out.Get(), data, size, &written, nullptr) && written == size;
  ok = CloseHandle(out.Release()) && ok;
  if (!ok) DeleteFileW(file);
  return ok;
}

namespace {

DWORD WINAPI BroadcastThread(void*) {
  SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, SPI_SETNONCLIENTMETRICS, 0,
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return 0;
}

}  // namespace

void BroadcastSettingChangeAsync() {
  CHandle thread(CreateThread(nullptr, 0, BroadcastThread, nullptr, 0, nullptr));
}

}  // namespace tov
