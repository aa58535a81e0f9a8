#include "FileSwap.h"

#include "FileRules.h"
#include "Format.h"
#include "Handles.h"
#include "PathRules.h"

namespace tov {

namespace {

constexpr DWORD kCopyBlock = 64 * 1024;
constexpr DWORD kRenameFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

bool WithSuffix(wchar_t (&out)[MAX_PATH], const wchar_t* file, const wchar_t* suffix) {
  out[0] = L'\0';
  if (!IsFullPath(file)) return false;
  if (FormatW(out, L"%s%s", file, suffix)) return true;
  out[0] = L'\0';
  return false;
}

// Copies every byte of `in` to `out` and flushes `out` to the disk.
bool CopyContents(HANDLE in, HANDLE out) {
  CHeapBlock<BYTE> buffer(kCopyBlock);
  if (!buffer) return false;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, buffer.Get(), kCopyBlock, &got, nullptr)) return false;
    if (got == 0) break;
    if (!WriteFile(out, buffer.Get(), got, &put, nullptr) || put != got) return false;
  }
  return FlushFileBuffers(out);
}

}  // namespace

bool PendingPathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file) {
  return WithSuffix(out, file, L".new");
}

bool AsidePathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file) {
  return WithSuffix(out, file, L".old");
}

bool CopyFileWhole(const wchar_t* source, const wchar_t* target) {
  if (!IsFullPath(source) || !IsFullPath(target)) return false;
  CFileHandle in(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  DWORD attributes = GetFileAttributesW(source);
  FILETIME written;
  if (!in || attributes == INVALID_FILE_ATTRIBUTES ||
      !GetFileTime(in.Get(), nullptr, nullptr, &written))
    return false;
  if (!DeleteFileForce(target)) return false;
  CFileHandle out(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!out) return false;
  bool ok = CopyContents(in.Get(), out.Get()) && SetFileTime(out.Get(), nullptr, nullptr, &written);
  ok = CloseHandle(out.Release()) && ok;
  ok = ok && SetFileAttributesW(target, attributes & ~FILE_ATTRIBUTE_DIRECTORY);
  if (!ok) DeleteFileForce(target);
  return ok;
}

bool SwapIntoPlace(const wchar_t* pending, const wchar_t* target) {
  if (!IsFullPath(pending) || !IsFullPath(target)) return false;
  // A rename does not replace a read-only file.
  ClearFileAttributes(target);
  return MoveFileExW(pending, target, kRenameFlags);
}

bool SwapMovingAside(const wchar_t* pending, const wchar_t* target, const wchar_t* aside) {
  if (!IsFullPath(pending) || !IsFullPath(target) || !IsFullPath(aside)) return false;
  // Only a program file goes aside; a folder or a link there is not ours.
  DWORD attributes = GetFileAttributesW(target);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  // An earlier aside file that still runs holds the name: nowhere to go.
  if (!DeleteFileForce(aside)) return false;
  ClearFileAttributes(target);
  if (!MoveFileExW(target, aside, MOVEFILE_WRITE_THROUGH)) return false;
  if (!MoveFileExW(pending, target, MOVEFILE_WRITE_THROUGH)) {
    MoveFileExW(aside, target, MOVEFILE_WRITE_THROUGH);
    return false;
  }
  // Deleted at the next restart (administrators only, as the installer
  // runs); removed earlier by the next install, once it no longer runs.
  MoveFileExW(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

bool RecoverSwap(const wchar_t* target) {
  wchar_t pending[MAX_PATH], aside[MAX_PATH];
  if (!PendingPathOf(pending, target) || !AsidePathOf(aside, target)) return false;
  // Cut between SwapMovingAside's two renames: the old file goes back.
  if (!PathExists(target) && PathExists(aside)) MoveFileExW(aside, target, MOVEFILE_WRITE_THROUGH);
  DeleteFileForce(aside);
  return DeleteFileForce(pending);
}

}  // namespace tov
