#include "FileRules.h"

namespace tov {

bool PathExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

void ClearFileAttributes(const wchar_t* file) {
  DWORD attr = GetFileAttributesW(file);
  if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY))
    SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
}

bool DeleteFileForce(const wchar_t* path, int tries, DWORD retryMs) {
  DWORD attr = GetFileAttributesW(path);
  if (attr == INVALID_FILE_ATTRIBUTES) return true;
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return false;
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (attempt) Sleep(retryMs);
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return true;
  }
  SetFileAttributesW(path, attr);
  return false;
}

}  // namespace tov
