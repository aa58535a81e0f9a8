#pragma once
// The rules for a single file that every program of ours shares (the
// installer, the uninstaller and the ZIP reader's Windows edge): one test
// of existence, a file goes whatever its attributes, one that cannot go is
// left as it was, and a file held by another program is waited for.
// Paths are full UTF-16 paths shorter than MAX_PATH.
#include <windows.h>

namespace tov {

// Whether a file or a folder is at `path` (kernel32 alone: the installer
// asks before its window is up, when shlwapi is not loaded yet).
bool PathExists(const wchar_t* path);

// Clears read-only, hidden and system on an existing file (not a folder), so
// that it can be deleted or replaced. Nothing happens to a missing path.
void ClearFileAttributes(const wchar_t* file);

// The held-file rule. A real-time scanner opens every file as soon as it is
// written, renamed or changed, and holds it while it scans, sharing reading
// only; a program that has just ended may hold its file a moment longer.
// Meanwhile a rename or a delete of the file, or an open that does not share
// reading, fails with a sharing violation or access denied. So every step on
// a file that was just written, or is about to be replaced or deleted, is
// tried again while it fails with one of these two errors, every
// kHeldRetryMs, until kHeldWaitMs have passed since the first try; then it
// fails as it would have, its last error kept. Any other error fails at
// once, and a step that succeeds at once costs nothing more. (A lock
// violation is a byte range locked against reads or writes, not a hold on
// the file: it is not waited for.)
constexpr DWORD kHeldWaitMs = 3000;
constexpr DWORD kHeldRetryMs = 20;

// Whether `error` (a GetLastError value) is one the rule waits out.
bool IsHeldError(DWORD error);

// Runs `step` (a callable returning true on success, the reason in
// GetLastError on failure) under the rule above; `waitMs` 0 tries it once.
template <class Step>
bool RetryWhileHeld(Step step, DWORD waitMs = kHeldWaitMs) {
  if (step()) return true;
  DWORD start = GetTickCount();
  while (IsHeldError(GetLastError()) && GetTickCount() - start < waitMs) {
    Sleep(kHeldRetryMs);
    if (step()) return true;
  }
  return false;
}

// True once no other program holds the file at `path` in a way that stops
// its rename or delete (waited for under the rule); false if it is still
// held then, or cannot be opened at all (a missing file, say).
bool WaitWhileHeld(const wchar_t* path);

// Deletes a file whatever its attributes, under the rule above (`waitMs` as
// for RetryWhileHeld). True if it is gone afterwards (also when there was
// none); false for a folder, which is never deleted here. A file that stays
// keeps its attributes.
bool DeleteFileForce(const wchar_t* path, DWORD waitMs = kHeldWaitMs);

}  // namespace tov
