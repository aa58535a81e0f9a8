// The reader's OS edge on Windows: straight Win32 calls.
#include "FileRules.h"
#include "ZipPlatform.h"

namespace zipos {

// Win32 marks failure with INVALID_HANDLE_VALUE, not with null.
bool IsValid(ZipFileHandle h) { return h != INVALID_HANDLE_VALUE; }
ZipFileHandle InvalidHandle() { return INVALID_HANDLE_VALUE; }

// Opens and creates wait for a file held by a scanner (FileRules.h).
ZipFileHandle OpenRead(const wchar_t* path) {
  HANDLE h = INVALID_HANDLE_VALUE;
  // The lambda reports success so that RetryWhileHeld can decide whether to try again; h keeps the
  // handle from the last attempt.
  tov::RetryWhileHeld([&] {
    // Other handles may read or delete the file, but none may write to it.
    h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE;
  });
  return h;
}

void Close(ZipFileHandle h) {
  if (IsValid(h)) ::CloseHandle(h);
}

bool IsDisk(ZipFileHandle h) { return ::GetFileType(h) == FILE_TYPE_DISK; }

bool Seek(ZipFileHandle h, int64_t distance, SeekOrigin origin, uint64_t* newPos) {
  static const DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  LARGE_INTEGER d, out;
  d.QuadPart = distance;
  // On failure GetLastError holds the reason, which LastError reports.
  if (!::SetFilePointerEx(h, d, &out, kMethod[origin])) return false;
  if (newPos) *newPos = static_cast<uint64_t>(out.QuadPart);
  return true;
}

// A single ReadFile call, which may deliver fewer than n bytes; got is 0 at the end of the file.
bool Read(ZipFileHandle h, void* buf, uint32_t n, uint32_t* got) {
  DWORD done = 0;
  BOOL ok = ::ReadFile(h, buf, n, &done, nullptr);
  *got = done;
  return ok != FALSE;
}

ZipFileHandle CreateForWrite(const wchar_t* path, uint32_t attributes) {
  HANDLE h = INVALID_HANDLE_VALUE;
  tov::RetryWhileHeld([&] {
    // CREATE_ALWAYS replaces an existing file, and the FILE_ATTRIBUTE_* bits go straight to the
    // new file.
    h = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    return h != INVALID_HANDLE_VALUE;
  });
  return h;
}

bool Write(ZipFileHandle h, const void* buf, uint32_t n) {
  DWORD done = 0;
  return ::WriteFile(h, buf, n, &done, nullptr) != FALSE;
}

void SetTimes(ZipFileHandle h, const FILETIME* creation, const FILETIME* access,
              const FILETIME* write) {
  ::SetFileTime(h, creation, access, write);
}

void DeleteFileForce(const wchar_t* path) { tov::DeleteFileForce(path); }

CreateDirResult CreateDir(const wchar_t* path) {
  if (::CreateDirectoryW(path, nullptr)) return kDirCreated;
  // A root refuses with access denied; a file of that name is no folder.
  DWORD attributes = ::GetFileAttributesW(path);
  // A plain file with that name gives kDirFailed.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
             ? kDirExists
             : kDirFailed;
}

bool GetCurrentDir(wchar_t* buf, uint32_t cap) {
  // The call returns the length without the terminator when the text fits, and the size it needs
  // when it does not; only n < cap means the buffer holds the path.
  DWORD n = ::GetCurrentDirectoryW(cap, buf);
  return n != 0 && n < cap;
}

bool AnsiToWide(const char* name, wchar_t* out, uint32_t cap) {
  for (uint32_t i = 0; i < cap; ++i) out[i] = L'\0';
  // A length of -1 converts through the terminator; the call returns 0 on failure, which includes
  // a buffer too small for the result.
  return ::MultiByteToWideChar(CP_ACP, 0, name, -1, out, static_cast<int>(cap)) > 0;
}

bool DosDateTimeToFileTime(uint16_t date, uint16_t time, FILETIME* ft) {
  return ::DosDateTimeToFileTime(date, time, ft) != FALSE;
}

// GetLastError is kept per thread, unlike the single variable on POSIX.
uint32_t LastError() { return ::GetLastError(); }

}  // namespace zipos
