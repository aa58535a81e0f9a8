// The reader's OS edge on the build host (POSIX), so that the reader runs,
// and is tested, fuzzed and benchmarked, natively. Windows separators in
// paths become "/"; names are read as Windows-1252, the code page the
// installer meets under the default Western setting.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <string>

#include "ZipPlatform.h"
#include "Utf8.h"

// A handle owns one file descriptor; the null pointer is the invalid handle, and Close both closes
// the descriptor and frees the struct.
struct ZipNativeFile {
  int fd = -1;
};

namespace zipos {
namespace {

// The errno of the most recent failing call, returned by LastError; it is shared by all handles
// and is not cleared on success.
uint32_t g_lastError = 0;

// Each wide unit is passed to AppendUtf8 as a code point, and "\" becomes "/", so L"a\\b" opens
// "a/b".
std::string ToUtf8Path(const wchar_t* path) {
  std::string out;
  for (; *path; ++path) {
    uint32_t c = static_cast<uint32_t>(*path);
    if (c == '\\') c = '/';
    AppendUtf8(out, c);
  }
  return out;
}

// A negative descriptor records errno and yields the invalid handle; if the wrapper cannot be
// allocated, the descriptor is closed so that it does not outlive the call.
ZipFileHandle FromFd(int fd) {
  if (fd < 0) {
    g_lastError = errno;
    return nullptr;
  }
  ZipNativeFile* f = new (std::nothrow) ZipNativeFile;
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  f->fd = fd;
  return f;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year; January and February
  // belong to the previous year.
  y -= m <= 2;
  // Floor division, so negative years fall into the right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1. Traced for the first day of 1970: y=1969, era=4,
  // yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 gives 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Fields to FILETIME with the checks Windows makes; false for invalid fields.
bool FieldsToFileTime(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s,
                      FILETIME* ft) {
  // Month lengths of a common year; February gains a day below in leap years.
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month 0, hour 24 or second 60 are refused here, as Windows refuses them.
  if (y < 1601 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59)
    return false;
  unsigned dim = kDays[mo - 1] + (mo == 2 && IsLeap(y) ? 1 : 0);
  if (d > dim) return false;
  // Seconds since 1601, then scaled to 100-ns ticks and split into the two 32-bit halves.
  int64_t secs = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s + kFileTimeSecondsTo1970;
  uint64_t ticks = static_cast<uint64_t>(secs) * kFileTimeTicksPerSecond;
  ft->dwLowDateTime = static_cast<uint32_t>(ticks);
  ft->dwHighDateTime = static_cast<uint32_t>(ticks >> 32);
  return true;
}

// The inverse of FieldsToFileTime: times before 1970 give a negative tv_sec, and the leftover
// ticks become nanoseconds at 100 ns each.
struct timespec ToTimespec(const FILETIME* ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  struct timespec ts;
  int64_t secs = static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kFileTimeSecondsTo1970;
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>((ticks % kFileTimeTicksPerSecond) * 100);
  return ts;
}

// Windows-1252 for 0x80..0x9F; the other bytes are their own code points.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool IsValid(ZipFileHandle h) { return h != nullptr; }
ZipFileHandle InvalidHandle() { return nullptr; }

// O_CLOEXEC keeps the descriptor out of programs that this process executes.
ZipFileHandle OpenRead(const wchar_t* path) {
  return FromFd(::open(ToUtf8Path(path).c_str(), O_RDONLY | O_CLOEXEC));
}

void Close(ZipFileHandle h) {
  if (!h) return;
  if (h->fd >= 0) ::close(h->fd);
  delete h;
}

// Only a regular file counts as a disk file; a failing fstat also gives false.
bool IsDisk(ZipFileHandle h) {
  struct stat st;
  return ::fstat(h->fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool Seek(ZipFileHandle h, int64_t distance, SeekOrigin origin, uint64_t* newPos) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // origin indexes kWhence, so it must be one of the three SeekOrigin values.
  off_t r = ::lseek(h->fd, static_cast<off_t>(distance), kWhence[origin]);
  if (r < 0) {
    g_lastError = errno;
    return false;
  }
  if (newPos) *newPos = static_cast<uint64_t>(r);
  return true;
}

// Loops until n bytes arrive or the file ends, retrying after EINTR, so a short count means only
// the end of the file.
bool Read(ZipFileHandle h, void* buf, uint32_t n, uint32_t* got) {
  *got = 0;
  while (*got < n) {
    ssize_t r = ::read(h->fd, static_cast<char*>(buf) + *got, n - *got);
    if (r < 0) {
      if (errno == EINTR) continue;
      g_lastError = errno;
      return false;
    }
    if (r == 0) break;
    *got += static_cast<uint32_t>(r);
  }
  return true;
}

ZipFileHandle CreateForWrite(const wchar_t* path, uint32_t attributes) {
  // Only the read-only bit maps to a mode; fchmod applies it to a file that already existed, since
  // open's mode affects only a new file.
  mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
  int fd = ::open(ToUtf8Path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd >= 0) ::fchmod(fd, mode);
  return FromFd(fd);
}

bool Write(ZipFileHandle h, const void* buf, uint32_t n) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    // Partial writes advance the pointer and loop; EINTR retries.
    ssize_t r = ::write(h->fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      g_lastError = errno;
      return false;
    }
    p += r;
    n -= static_cast<uint32_t>(r);
  }
  return true;
}

// POSIX keeps no creation time, so that argument is ignored; futimens takes access time first,
// then modification time.
void SetTimes(ZipFileHandle h, const FILETIME*, const FILETIME* access, const FILETIME* write) {
  struct timespec ts[2] = {ToTimespec(access), ToTimespec(write)};
  ::futimens(h->fd, ts);
}

void DeleteFileForce(const wchar_t* path) { ::unlink(ToUtf8Path(path).c_str()); }

CreateDirResult CreateDir(const wchar_t* path) {
  std::string p = ToUtf8Path(path);
  // errno is saved before stat can overwrite it; an existing entry counts as kDirExists only when
  // it is a directory.
  if (::mkdir(p.c_str(), 0755) == 0) return kDirCreated;
  g_lastError = errno;
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kDirExists : kDirFailed;
}

bool GetCurrentDir(wchar_t* buf, uint32_t cap) {
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return false;
  // The host's folder names are UTF-8; decode them into wide characters.
  uint32_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(cwd); *p;) {
    uint32_t c = *p++;
    // The lead byte gives the number of continuation bytes, and its payload bits are masked; for
    // C3 A9, c=0x03, then (0x03<<6)|0x29 gives 0xE9. A byte that is not a continuation ends the
    // sequence early.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    while (more-- > 0 && (*p & 0xC0) == 0x80) c = (c << 6) | (*p++ & 0x3F);
    // One unit is kept for the terminator, so cap 4 holds at most 3 characters.
    if (n + 1 >= cap) return false;
    buf[n++] = static_cast<wchar_t>(c);
  }
  buf[n] = L'\0';
  return true;
}

// Each byte gives one unit, the terminator included. With cap 3, "ab" fits as a, b, NUL, while
// "abc" fails before its fourth unit and leaves out[0] empty.
bool AnsiToWide(const char* name, wchar_t* out, uint32_t cap) {
  for (uint32_t i = 0; i < cap; ++i) out[i] = L'\0';
  uint32_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);; ++p) {
    if (n >= cap) {
      out[0] = L'\0';
      return false;
    }
    unsigned c = *p;
    out[n++] = static_cast<wchar_t>(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    if (c == 0) return true;
  }
}

bool DosDateTimeToFileTime(uint16_t date, uint16_t time, FILETIME* ft) {
  // Year since 1980 in bits 9-15, month in bits 5-8, day in bits 0-4; the time stores seconds
  // halved, so 29 gives 58, and 30 gives 60, which is refused.
  return FieldsToFileTime((date >> 9) + 1980, (date >> 5) & 0x0F, date & 0x1F, time >> 11,
                          (time >> 5) & 0x3F, (time & 0x1F) * 2, ft);
}

uint32_t LastError() { return g_lastError; }

}  // namespace zipos
