#include "FileSwap.h"

#include <aclapi.h>

#include "FileRules.h"
#include "Format.h"
#include "Handles.h"
#include "PathRules.h"

namespace tov {

namespace {

constexpr DWORD kCopyBlock = 64 * 1024;
constexpr DWORD kRenameFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// The names an install makes beside a file (FileSwap.h).
constexpr const wchar_t* kPendingSuffix = L".~tov.new";
constexpr const wchar_t* kAsideMark = L".~tov";
constexpr const wchar_t* kAsideEnd = L".old";
constexpr int kAsideDigits = 16;
constexpr int kAsideTries = 16;

bool WithSuffix(wchar_t (&out)[MAX_PATH], const wchar_t* file, const wchar_t* suffix) {
  out[0] = L'\0';
  if (!IsFullPath(file)) return false;
  if (FormatW(out, L"%s%s", file, suffix)) return true;
  out[0] = L'\0';
  return false;
}

// A rename, written through, under the held-file rule (FileRules.h).
bool RenameWhileHeld(const wchar_t* from, const wchar_t* to) {
  return RetryWhileHeld([&] { return MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH); });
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

// The number of an aside name of `file`'s: `name` (a bare file name) is the
// file's name, the mark, sixteen upper-case hexadecimal digits and the end,
// exactly. False for any other name.
bool AsideNumberOf(const wchar_t* name, const wchar_t* file, ULONGLONG* number) {
  const wchar_t* base = FileNameOf(file);
  int baseLen = lstrlenW(base), markLen = lstrlenW(kAsideMark);
  if (lstrlenW(name) != baseLen + markLen + kAsideDigits + lstrlenW(kAsideEnd) ||
      CompareStringOrdinal(name, baseLen, base, baseLen, TRUE) != CSTR_EQUAL ||
      CompareStringOrdinal(name + baseLen, markLen, kAsideMark, markLen, TRUE) != CSTR_EQUAL ||
      lstrcmpiW(name + baseLen + markLen + kAsideDigits, kAsideEnd))
    return false;
  ULONGLONG n = 0;
  for (const wchar_t* d = name + baseLen + markLen; d < name + baseLen + markLen + kAsideDigits;
       ++d) {
    int v = *d >= L'0' && *d <= L'9' ? *d - L'0' : *d >= L'A' && *d <= L'F' ? *d - L'A' + 10 : -1;
    if (v < 0) return false;
    n = n << 4 | static_cast<ULONGLONG>(v);
  }
  *number = n;
  return true;
}

// Calls `visit(path, number)` for each aside file of `target` (plain files
// only: a folder or a link of that name is not ours).
template <class Visit>
void ForEachAsideFile(const wchar_t* target, Visit visit) {
  wchar_t pattern[MAX_PATH], folder[MAX_PATH];
  if (!WithSuffix(pattern, target, L".~tov*.old") || !FormatW(folder, L"%s", target)) return;
  folder[FileNameOf(target) - target] = L'\0';
  WIN32_FIND_DATAW fd;
  CFindHandle find(FindFirstFileW(pattern, &fd));
  if (!find) return;
  do {
    ULONGLONG number;
    wchar_t path[MAX_PATH];
    if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!AsideNumberOf(fd.cFileName, target, &number) ||
        !FormatW(path, L"%s%s", folder, fd.cFileName))
      continue;
    visit(path, number);
  } while (FindNextFileW(find.Get(), &fd));
}

// The time now in 100 ns units (UTC), the number of a new aside name.
ULONGLONG Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

}  // namespace

bool PendingPathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file) {
  return WithSuffix(out, file, kPendingSuffix);
}

bool AsidePathOf(wchar_t (&out)[MAX_PATH], const wchar_t* file, ULONGLONG number) {
  wchar_t suffix[32];
  FormatW(suffix, L"%s%016I64X%s", kAsideMark, number, kAsideEnd);
  return WithSuffix(out, file, suffix);
}

bool CopyFileWhole(const wchar_t* source, const wchar_t* target) {
  if (!IsFullPath(source) || !IsFullPath(target)) return false;
  CFileHandle in;
  RetryWhileHeld([&] {
    in.Reset(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return static_cast<bool>(in);
  });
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

namespace {

// Gives `file` the descriptor a new file in its folder gets: no entries of
// its own, those its folder passes on. A moved file keeps the ones it had.
bool TakeFolderSecurity(const wchar_t* file) {
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return false;
  wchar_t path[MAX_PATH];
  if (!FormatW(path, L"%s", file)) return false;
  return SetNamedSecurityInfoW(path, SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, &empty, nullptr) == ERROR_SUCCESS;
}

}  // namespace

bool MoveFileWhole(const wchar_t* source, const wchar_t* target) {
  if (!IsFullPath(source) || !IsFullPath(target)) return false;
  DWORD attributes = GetFileAttributesW(source);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      !DeleteFileForce(target))
    return false;
  // Whole on the disk before it takes the new name: flushed where it lies
  // (a read-only file opens for reading only).
  ClearFileAttributes(source);
  CFileHandle file;
  RetryWhileHeld([&] {
    file.Reset(CreateFileW(source, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(file);
  });
  bool flushed = file && FlushFileBuffers(file.Get());
  file.Reset();
  // Without MOVEFILE_COPY_ALLOWED: only a rename within the volume.
  bool moved = flushed && RenameWhileHeld(source, target);
  DWORD error = GetLastError();
  if (!moved) {
    SetFileAttributesW(source, attributes);
    return flushed && error == ERROR_NOT_SAME_DEVICE && CopyFileWhole(source, target);
  }
  if (TakeFolderSecurity(target) && SetFileAttributesW(target, attributes)) return true;
  DeleteFileForce(target);
  return false;
}

bool SwapIntoPlace(const wchar_t* pending, const wchar_t* target) {
  if (!IsFullPath(pending) || !IsFullPath(target)) return false;
  // A rename does not replace a read-only file.
  ClearFileAttributes(target);
  return MoveFileExW(pending, target, kRenameFlags);
}

namespace {

// Renames `target` to a fresh aside name of its own, returned in `aside`.
bool RenameAside(const wchar_t* target, wchar_t (&aside)[MAX_PATH]) {
  aside[0] = L'\0';
  if (!IsFullPath(target)) return false;
  // Only a program file goes aside; a folder or a link there is not ours.
  DWORD attributes = GetFileAttributesW(target);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  // A name past every aside name there, should the clock be behind them.
  ULONGLONG number = Now();
  ForEachAsideFile(target, [&](const wchar_t*, ULONGLONG n) {
    if (n >= number) number = n + 1;
  });
  ClearFileAttributes(target);
  for (int i = 0; i < kAsideTries; ++i, ++number) {
    if (!AsidePathOf(aside, target, number)) return false;
    // Never over an existing file: that name is another move's, and the
    // next name is tried. Any other failure is the target's own.
    if (RenameWhileHeld(target, aside)) return true;
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  aside[0] = L'\0';
  return false;
}

}  // namespace

bool SwapMovingAside(const wchar_t* pending, const wchar_t* target) {
  wchar_t aside[MAX_PATH];
  if (!IsFullPath(pending) || !RenameAside(target, aside)) return false;
  if (!RenameWhileHeld(pending, target)) {
    RenameWhileHeld(aside, target);
    return false;
  }
  // Deleted at the next restart (administrators only, as the installer
  // runs); removed earlier by the next install, once it no longer runs.
  MoveFileExW(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return true;
}

bool MoveAside(const wchar_t* target) {
  wchar_t aside[MAX_PATH];
  if (!RenameAside(target, aside)) return false;
  if (MoveFileExW(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
  RenameWhileHeld(aside, target);
  return false;
}

bool RecoverSwap(const wchar_t* target) {
  wchar_t pending[MAX_PATH];
  if (!PendingPathOf(pending, target)) return false;
  // Cut between SwapMovingAside's two renames, which alone leaves the
  // pending file and no file at the target: the latest old file goes back.
  // Without a pending file, a missing program was moved aside on purpose (an
  // uninstall that left a running copy), and that copy stays where it is.
  if (!PathExists(target) && PathExists(pending)) {
    wchar_t latest[MAX_PATH] = L"";
    ULONGLONG latestNumber = 0;
    ForEachAsideFile(target, [&](const wchar_t* path, ULONGLONG n) {
      if (!latest[0] || n > latestNumber) {
        latestNumber = n;
        FormatW(latest, L"%s", path);
      }
    });
    if (latest[0])
      RenameWhileHeld(latest, target);
  }
  DeleteAsideFiles(target);
  // Only a plain file of that name is ours; DeleteFileForce never deletes a folder.
  return DeleteFileForce(pending);
}

bool DeleteAsideFiles(const wchar_t* target) {
  bool all = true;
  // Tried once: a copy that still runs keeps its file (denied, as a held
  // file is, but for as long as the copy runs), and what stays goes at the
  // next restart, as registered when it was moved.
  ForEachAsideFile(target, [&](const wchar_t* path, ULONGLONG) {
    if (!DeleteFileForce(path, 0)) all = false;
  });
  return all;
}

}  // namespace tov
