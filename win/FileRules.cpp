/*
 * Implements the single-file rules: tests of existence and attributes, plus probing and deleting
 * under RetryWhileHeld, which repeats each step while it fails with a sharing violation or access
 * denied.
 */
#include "FileRules.h"

#include "Handles.h"

namespace tov {

bool PathExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

void ClearFileAttributes(const wchar_t* file) {
  DWORD attr = GetFileAttributesW(file);
  if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY))
    SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
}

bool IsHeldError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool WaitWhileHeld(const wchar_t* path) {
  // An open for deleting, sharing everything, fails exactly while another
  // handle does not share deleting, which is what stops a rename too.
  return RetryWhileHeld([&] {
    // FILE_FLAG_OPEN_REPARSE_POINT probes a link itself rather than its target.
    CFileHandle probe(CreateFileW(path, DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return static_cast<bool>(probe);
  });
}

bool DeleteFileForce(const wchar_t* path, DWORD waitMs) {
  DWORD attr = GetFileAttributesW(path);
  if (attr == INVALID_FILE_ATTRIBUTES) return true;
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return false;
  bool gone = RetryWhileHeld([&] {
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path)) return true;
    DWORD error = GetLastError();
    // A delete that reported failure but left no file still counts as gone; otherwise the saved
    // error is restored, so RetryWhileHeld judges the delete's error rather than the attribute
    // query's.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return true;
    SetLastError(error);
    return false;
  }, waitMs);
  if (!gone) SetFileAttributesW(path, attr);
  return gone;
}

}  // namespace tov
