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
    // Deleted as it is closed: held exclusively until then, no scanner can
    // open it and keep it from going.
    CFileHandle probeFile(CreateFileW(probe, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probeFile) return true;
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

// The running copies of a program (FileUtils.h), opened with the rights to
// ask, wait for and end them. The owners close the handles.
struct CProcessSet {
  static constexpr DWORD kMax = 1024;
  CHandle handles[kMax];
  DWORD ids[kMax];
  DWORD count = 0;
};

bool OpenProcessesByPath(const wchar_t* path, CProcessSet& set) {
  set.count = 0;
  if (!path || !*path) return false;
  DWORD ids[CProcessSet::kMax];
  DWORD bytes = 0;
  if (!EnumProcesses(ids, sizeof ids, &bytes)) return false;
  DWORD count = bytes / sizeof ids[0];
  DWORD self = GetCurrentProcessId();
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
    if (len == 0 || len >= MAX_PATH || !StartsWithNoCase(module, path)) continue;
    if (GetProcessId(process.Get()) == self) continue;
    set.ids[set.count] = ids[i];
    set.handles[set.count++].Reset(process.Release());
  }
  return set.count > 0;
}

bool HasEnded(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// Milliseconds left until `deadline` (a tick count), 0 once it has passed.
DWORD MsLeft(DWORD deadline) {
  DWORD left = deadline - GetTickCount();
  return static_cast<int>(left) > 0 ? left : 0;
}

// The top-level windows of a set of processes, in z-order.
struct CWindowList {
  static constexpr DWORD kMax = 256;
  const CProcessSet* processes;
  HWND windows[kMax];
  DWORD owners[kMax];  // index into processes
  DWORD count = 0;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  auto& list = *reinterpret_cast<CWindowList*>(param);
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  for (DWORD i = 0; i < list.processes->count; ++i) {
    if (list.processes->ids[i] != id) continue;
    list.windows[list.count] = window;
    list.owners[list.count++] = i;
    break;
  }
  return list.count < CWindowList::kMax;
}

// Asks copy `index` to end as the Restart Manager does. True if every one of
// its windows agreed (and was then told that the session ends); false for a
// copy without windows, or one that refused or did not answer in time.
bool AskToEnd(const CWindowList& list, DWORD index, DWORD deadline) {
  bool asked = false;
  for (DWORD w = 0; w < list.count; ++w) {
    if (list.owners[w] != index || !IsWindow(list.windows[w])) continue;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(list.windows[w], WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP,
                             SMTO_ABORTIFHUNG, MsLeft(deadline), &answer) ||
        !answer)
      return false;
    asked = true;
  }
  if (!asked) return false;
  // The copy saves and ends here; one that takes longer than the time left
  // goes on, and is waited for below.
  for (DWORD w = 0; w < list.count; ++w)
    if (list.owners[w] == index && IsWindow(list.windows[w]))
      SendMessageTimeoutW(list.windows[w], WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP,
                          SMTO_ABORTIFHUNG, MsLeft(deadline), nullptr);
  return true;
}

}  // namespace

KillResult KillProcessesByPath(const wchar_t* path, DWORD timeoutMs) {
  CProcessSet set;
  if (!OpenProcessesByPath(path, set)) return KillResult::NothingEnded;
  HANDLE waitFor[CProcessSet::kMax];
  for (DWORD i = 0; i < set.count; ++i) {
    TerminateProcess(set.handles[i].Get(), 0);
    waitFor[i] = set.handles[i].Get();
  }
  DWORD rc = WaitForAll(waitFor, set.count, timeoutMs);
  if (rc == WAIT_TIMEOUT) return KillResult::TimedOut;
  return rc == WAIT_OBJECT_0 ? KillResult::Ended : KillResult::WaitFailed;
}

EndResult EndProcessesByPath(const wchar_t* path, DWORD timeoutMs) {
  CProcessSet set;
  if (!OpenProcessesByPath(path, set)) return EndResult::NothingRan;
  DWORD deadline = GetTickCount() + timeoutMs;

  CWindowList list;
  list.processes = &set;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&list));
  HANDLE waitFor[CProcessSet::kMax];
  // Every copy gets the wait, also one that refused or has no window: it
  // may yet end by itself (a program that asked its user to save, say).
  for (DWORD i = 0; i < set.count; ++i) {
    AskToEnd(list, i, deadline);
    waitFor[i] = set.handles[i].Get();
  }
  WaitForAll(waitFor, set.count, MsLeft(deadline));

  DWORD nForced = 0;
  for (DWORD i = 0; i < set.count; ++i) {
    if (HasEnded(set.handles[i].Get())) continue;
    TerminateProcess(set.handles[i].Get(), 0);
    waitFor[nForced++] = set.handles[i].Get();
  }
  if (nForced == 0) return EndResult::EndedAsked;
  return WaitForAll(waitFor, nForced, timeoutMs) == WAIT_OBJECT_0 ? EndResult::EndedByForce
                                                                   : EndResult::StillRunning;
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
  CFileHandle out;
  RetryWhileHeld([&] {
    out.Reset(CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
    return static_cast<bool>(out);
  });
  if (!out) return false;
  DWORD written = 0;
  bool ok = WriteFile(out.Get(), data, size, &written, nullptr) && written == size;
  ok = CloseHandle(out.Release()) && ok;
  if (!ok) DeleteFileForce(file);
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
