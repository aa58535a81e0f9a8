// A stand-in for a real-time scanner: it watches folders and opens each new,
// renamed or changed file for reading, sharing reading only, and holds it
// for a while, as a scanner holds a file while it scans it. A file still
// open by its writer is opened as soon as the writer lets go (a scan on
// close). Under Wine only the watched folder itself reports changes, not its
// subfolders, so each folder that appears in a watched one is watched too,
// and the files already in it are held as new. Files in the folders named
// at the start are old: they are held only once they change.
//
//   tov_scanner HOLD_MS EVENT LOG FOLDER...
//
// EVENT names two events the caller made: EVENT.ready, set once every
// folder is watched, and EVENT.stop, which ends the scanner (every held file
// let go). LOG gets a line for each hold when it begins and ends: the tick
// count, "hold" or "free", and the file's full path (UTF-8).
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kWatchBytes = 64 * 1024;
constexpr DWORD kPollMs = 2;             // a file its writer still holds is tried this often
constexpr DWORD kGiveUpOpenMs = 60000;  // and for this long
constexpr DWORD kIdleMs = 500;          // a new folder's watch ends this long after its last change
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

struct Watch {
  std::wstring folder;
  bool appeared = false;  // a folder that appeared in a watched one
  DWORD lastChange = 0;
  HANDLE dir = INVALID_HANDLE_VALUE;
  OVERLAPPED ov = {};
  std::vector<DWORD> buffer = std::vector<DWORD>(kWatchBytes / sizeof(DWORD));
};

struct Hold {
  std::wstring path;
  HANDLE file = INVALID_HANDLE_VALUE;  // none yet: waiting for the writer
  DWORD since = 0;                     // when the hold (or the wait) began
};

DWORD g_holdMs;
std::wstring g_log;
std::vector<Watch*> g_watches;
std::vector<Hold> g_holds;

bool Arm(Watch& w) {
  return ReadDirectoryChangesW(w.dir, w.buffer.data(), kWatchBytes, FALSE, kNotifyFilter, nullptr,
                               &w.ov, nullptr) != FALSE;
}

void Log(const wchar_t* what, const std::wstring& path) {
  HANDLE f = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  char line[4 * MAX_PATH + 32];
  int at = wsprintfA(line, "%lu %ls ", GetTickCount(), what);
  int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, line + at, sizeof line - at - 1,
                              nullptr, nullptr);
  if (n > 0) {
    line[at + n - 1] = '\n';
    DWORD put;
    WriteFile(f, line, at + n, &put, nullptr);
  }
  CloseHandle(f);
}

// Opens the file for its hold; false while its writer still has it.
bool TryHold(Hold& h) {
  h.file = CreateFileW(h.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
  if (h.file == INVALID_HANDLE_VALUE) return false;
  h.since = GetTickCount();
  Log(L"hold", h.path);
  return true;
}

void Scan(const std::wstring& path);

void Unwatch(Watch* w) {
  DWORD bytes;
  CancelIo(w->dir);
  GetOverlappedResult(w->dir, &w->ov, &bytes, TRUE);
  CloseHandle(w->dir);
  CloseHandle(w->ov.hEvent);
  delete w;
}

void WatchFolder(const std::wstring& folder, bool appeared) {
  for (Watch* w : g_watches)
    if (!lstrcmpiW(w->folder.c_str(), folder.c_str())) return;
  if (g_watches.size() >= MAXIMUM_WAIT_OBJECTS - 1) return;
  auto* w = new Watch;
  w->folder = folder;
  w->appeared = appeared;
  w->lastChange = GetTickCount();
  w->dir = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  w->ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (w->dir == INVALID_HANDLE_VALUE || !Arm(*w)) {
    if (w->dir != INVALID_HANDLE_VALUE) CloseHandle(w->dir);
    CloseHandle(w->ov.hEvent);
    delete w;
    return;
  }
  g_watches.push_back(w);
  if (!appeared) return;
  // What was written in a new folder before its watch began counts as new.
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (lstrcmpW(fd.cFileName, L".") && lstrcmpW(fd.cFileName, L".."))
      Scan(folder + L"\\" + fd.cFileName);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

// A new or changed entry: a folder is watched, a file held (unless it is
// held or waited for already).
void Scan(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WatchFolder(path, true);
  for (const Hold& h : g_holds)
    if (!lstrcmpiW(h.path.c_str(), path.c_str())) return;
  Hold h;
  h.path = path;
  h.since = GetTickCount();
  if (!TryHold(h) && GetLastError() != ERROR_SHARING_VIOLATION) return;
  g_holds.push_back(h);
}

void Harvest(Watch& w) {
  DWORD bytes = 0;
  if (!GetOverlappedResult(w.dir, &w.ov, &bytes, FALSE)) bytes = 0;
  ResetEvent(w.ov.hEvent);
  w.lastChange = GetTickCount();
  std::vector<std::wstring> changed;
  const BYTE* at = reinterpret_cast<const BYTE*>(w.buffer.data());
  while (bytes) {
    auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
    if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_MODIFIED ||
        info->Action == FILE_ACTION_RENAMED_NEW_NAME)
      changed.push_back(w.folder + L"\\" +
                        std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)));
    if (!info->NextEntryOffset) break;
    at += info->NextEntryOffset;
  }
  Arm(w);
  for (const std::wstring& path : changed) Scan(path);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  g_holdMs = wcstoul(argv[1], nullptr, 10);
  std::wstring event = argv[2];
  g_log = argv[3];
  HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, (event + L".stop").c_str());
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, (event + L".ready").c_str());
  if (!stop || !ready) return 2;
  for (int i = 4; i < argc; ++i) WatchFolder(argv[i], false);
  SetEvent(ready);

  for (;;) {
    // Let go of what was held long enough; try again what its writer held.
    DWORD now = GetTickCount(), timeout = INFINITE;
    for (size_t i = 0; i < g_holds.size();) {
      Hold& h = g_holds[i];
      bool open = h.file != INVALID_HANDLE_VALUE;
      if (!open && !TryHold(h) && GetTickCount() - h.since < kGiveUpOpenMs) {
        timeout = kPollMs;
        ++i;
        continue;
      }
      if (!open && h.file == INVALID_HANDLE_VALUE) {  // gone, or given up
        g_holds.erase(g_holds.begin() + i);
        continue;
      }
      DWORD held = now - h.since;
      if (static_cast<int>(held) >= static_cast<int>(g_holdMs)) {
        CloseHandle(h.file);
        Log(L"free", h.path);
        g_holds.erase(g_holds.begin() + i);
        continue;
      }
      if (g_holdMs - held < timeout) timeout = g_holdMs - held;
      ++i;
    }
    // A folder that appeared is watched while it is being written: a real
    // scanner holds no folder open, and an open folder could not be
    // removed (its parent would then not be empty).
    for (size_t i = 0; i < g_watches.size();) {
      Watch* w = g_watches[i];
      bool busy = !w->appeared || GetTickCount() - w->lastChange < kIdleMs;
      for (const Hold& h : g_holds)
        if (!busy && !h.path.compare(0, w->folder.size() + 1, w->folder + L"\\")) busy = true;
      if (busy) {
        if (w->appeared) timeout = timeout < kIdleMs ? timeout : kIdleMs;
        ++i;
        continue;
      }
      Unwatch(w);
      g_watches.erase(g_watches.begin() + i);
    }
    HANDLE waits[MAXIMUM_WAIT_OBJECTS];
    DWORD n = 0;
    waits[n++] = stop;
    for (Watch* w : g_watches) waits[n++] = w->ov.hEvent;
    DWORD rc = WaitForMultipleObjects(n, waits, FALSE, timeout);
    if (rc == WAIT_OBJECT_0 || rc == WAIT_FAILED) break;
    for (Watch* w : g_watches)
      if (WaitForSingleObject(w->ov.hEvent, 0) == WAIT_OBJECT_0) Harvest(*w);
  }
  for (Hold& h : g_holds)
    if (h.file != INVALID_HANDLE_VALUE) CloseHandle(h.file);
  for (Watch* w : g_watches) Unwatch(w);
  return 0;
}
