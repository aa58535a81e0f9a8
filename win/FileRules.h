#pragma once
// The rules for a single file that every program of ours shares (the
// installer, the uninstaller and the ZIP reader's Windows edge): one test
// of existence, and a file goes whatever its attributes, and one that
// cannot go is left as it was. Paths are full UTF-16 paths shorter than MAX_PATH.
#include <windows.h>

namespace tov {

// Whether a file or a folder is at `path` (kernel32 alone: the installer
// asks before its window is up, when shlwapi is not loaded yet).
bool PathExists(const wchar_t* path);

// Clears read-only, hidden and system on an existing file (not a folder), so
// that it can be deleted or replaced. Nothing happens to a missing path.
void ClearFileAttributes(const wchar_t* file);

// Deletes a file whatever its attributes. True if it is gone afterwards
// (also when there was none); false for a folder, which is never deleted
// here. Makes `tries` attempts, `retryMs` apart (a program that has just
// ended may hold its file a moment longer). A file that stays keeps its
// attributes.
bool DeleteFileForce(const wchar_t* path, int tries = 1, DWORD retryMs = 0);

}  // namespace tov
