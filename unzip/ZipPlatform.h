#pragma once
// The operating-system edge of the ZIP reader. On Windows these are thin
// wrappers of the Win32 calls; the native build maps them onto POSIX so that
// the same reader runs, and is fuzzed and benchmarked, on the build host
// (archives in memory: CZipSource::FromMemory). Paths are UTF-16 (native:
// wchar_t) with "\" or "/" as separators.
#include <stddef.h>
#include <stdint.h>

#include "ZipTypes.h"

#ifdef _WIN32
typedef HANDLE ZipFileHandle;
#else
struct ZipNativeFile;
typedef ZipNativeFile* ZipFileHandle;
#endif

namespace zipos {

enum SeekOrigin { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

bool IsValid(ZipFileHandle h);
ZipFileHandle InvalidHandle();

// Opens an existing file for reading, shared for reading.
ZipFileHandle OpenRead(const wchar_t* path);
void Close(ZipFileHandle h);
// True for a handle on a disk file (seekable, takes file times).
bool IsDisk(ZipFileHandle h);
// Moves the file position; newPos receives the absolute position.
bool Seek(ZipFileHandle h, int64_t distance, SeekOrigin origin, uint64_t* newPos);
// One read of up to n bytes; got is what arrived (0 at the end of the file).
bool Read(ZipFileHandle h, void* buf, uint32_t n, uint32_t* got);

// Creates (or replaces) a file for writing with the given FILE_ATTRIBUTE_*
// bits, no sharing. Fails on an existing read-only file where the OS does.
ZipFileHandle CreateForWrite(const wchar_t* path, uint32_t attributes);
bool Write(ZipFileHandle h, const void* buf, uint32_t n);
void SetTimes(ZipFileHandle h, const FILETIME* creation, const FILETIME* access,
              const FILETIME* write);
// Removes a file, read-only or not.
void DeleteFileForce(const wchar_t* path);

// kDirExists only for a folder already there (a file of that name fails).
enum CreateDirResult { kDirCreated, kDirExists, kDirFailed };
CreateDirResult CreateDir(const wchar_t* path);
// The process's current folder, without a trailing separator (except a root).
// False when it does not fit cap units.
bool GetCurrentDir(wchar_t* buf, uint32_t cap);

// The ANSI code page to UTF-16, NUL included; false when the result does not
// fit cap units (then nothing usable is in out).
bool AnsiToWide(const char* name, wchar_t* out, uint32_t cap);

bool DosDateTimeToFileTime(uint16_t date, uint16_t time, FILETIME* ft);

// Last OS error, for diagnostics only.
uint32_t LastError();

}  // namespace zipos
