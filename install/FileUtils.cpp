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

// The long form of `path` in `out`; `path` itself where it has none (a
// prefix that names no file, say) or the long form does not fit.
void LongFormOf(const wchar_t* path, wchar_t (&out)[MAX_PATH]) {
  DWORD n = GetLongPathNameW(path, out, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) FormatW(out, L"%s", path);
}

// Whether a process's executable path `module` is a copy of `path` (whose
// long form is `longPath`) by the rule in FileUtils.h. Only a path with a
// short name in it ('~' marks them) is looked up on the disk.
bool IsCopyOf(const wchar_t* module, const wchar_t* path, const wchar_t* longPath) {
  if (StartsWithNoCase(module, path) || StartsWithNoCase(module, longPath)) return true;
  if (!wcschr(module, L'~')) return false;
  wchar_t longModule[MAX_PATH];
  LongFormOf(module, longModule);
  return StartsWithNoCase(longModule, longPath);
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
  wchar_t longPath[MAX_PATH];
  LongFormOf(path, longPath);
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
    if (len == 0 || len >= MAX_PATH || !IsCopyOf(module, path, longPath)) continue;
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

// Sends `msg` to `window` with what is left until `deadline` as its
// time-out. Nothing is sent once no time is left: Wine waits without limit
// for a busy window when given a time-out of 0. True if it was answered.
bool SendBefore(DWORD deadline, HWND window, UINT msg, WPARAM wParam, DWORD_PTR* answer) {
  DWORD left = MsLeft(deadline);
  if (left == 0) return false;
  return SendMessageTimeoutW(window, msg, wParam, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, left,
                             answer) != 0;
}

// One copy to ask: the window list, the copy's index in it, the deadline.
struct CAskJob {
  const CWindowList* list;
  DWORD index;
  DWORD deadline;
};

// Asks copy `index` to end as the Restart Manager does (FileUtils.h).
void AskToEnd(const CAskJob& job) {
  const CWindowList& list = *job.list;
  bool agreed[CWindowList::kMax] = {};
  bool all = true;
  for (DWORD w = 0; w < list.count; ++w) {
    if (list.owners[w] != job.index || !IsWindow(list.windows[w])) continue;
    DWORD_PTR answer = 0;
    agreed[w] = SendBefore(job.deadline, list.windows[w], WM_QUERYENDSESSION, 0, &answer) &&
                answer;
    all = all && agreed[w];
  }
  // The copy saves and ends once told the session ends; should one of its
  // windows have said no, those that said yes learn that nothing ends.
  for (DWORD w = 0; w < list.count; ++w)
    if (agreed[w] && IsWindow(list.windows[w]))
      SendBefore(job.deadline, list.windows[w], WM_ENDSESSION, all, nullptr);
}

DWORD WINAPI AskThread(void* param) {
  AskToEnd(*static_cast<const CAskJob*>(param));
  return 0;
}

}  // namespace

bool IsProgramRunning(const wchar_t* path) {
  CProcessSet set;
  return OpenProcessesByPath(path, set);
}

EndResult EndProcessesByPath(const wchar_t* path, DWORD timeoutMs, IfStillRunning ifStill) {
  CProcessSet set;
  if (!OpenProcessesByPath(path, set)) return EndResult::NothingRan;
  DWORD deadline = GetTickCount() + timeoutMs;

  CWindowList list;
  list.processes = &set;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&list));
  // Every copy is asked at once, each on a thread of its own (a few at a
  // time at most: a copy without windows needs none). Where a thread
  // cannot be made, that copy is asked here.
  static constexpr DWORD kMaxAskThreads = MAXIMUM_WAIT_OBJECTS;
  CAskJob jobs[kMaxAskThreads];
  CHandle threads[kMaxAskThreads];
  HANDLE running[kMaxAskThreads];
  DWORD nThreads = 0;
  for (DWORD i = 0; i < set.count; ++i) {
    bool hasWindow = false;
    for (DWORD w = 0; w < list.count && !hasWindow; ++w) hasWindow = list.owners[w] == i;
    if (!hasWindow) continue;
    CAskJob job = {&list, i, deadline};
    if (nThreads < kMaxAskThreads) {
      jobs[nThreads] = job;
      threads[nThreads].Reset(CreateThread(nullptr, 0, AskThread, &jobs[nThreads], 0, nullptr));
      if (threads[nThreads]) {
        running[nThreads] = threads[nThreads].Get();
        ++nThreads;
        continue;
      }
    }
    AskToEnd(job);
  }

  // Then all copies are waited for together. Every send ends by the
  // deadline, and so do the threads: the job list they read outlives them.
  HANDLE waitFor[CProcessSet::kMax];
  for (DWORD i = 0; i < set.count; ++i) waitFor[i] = set.handles[i].Get();
  WaitForAll(waitFor, set.count, MsLeft(deadline));
  WaitForAll(running, nThreads, INFINITE);

  DWORD nLeft = 0;
  for (DWORD i = 0; i < set.count; ++i)
    if (!HasEnded(set.handles[i].Get())) waitFor[nLeft++] = set.handles[i].Get();
  if (nLeft == 0) return EndResult::EndedAsked;
  if (ifStill == IfStillRunning::Leave) return EndResult::StillRunning;
  for (DWORD i = 0; i < nLeft; ++i) TerminateProcess(waitFor[i], 0);
  return WaitForAll(waitFor, nLeft, timeoutMs) == WAIT_OBJECT_0 ? EndResult::EndedByForce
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
