// tovunzip: the installer's ZIP reader on the command line.
//
//   tovunzip l ARCHIVE      lists the entries: index, attributes, sizes,
//                           write time (UTC), name
//   tovunzip x ARCHIVE DIR  unpacks everything into DIR as the installer does
//
// Every failed or refused entry is named on stderr with its reason. Exit
// code: 0 when the archive was opened (and, for x, the folder is in place),
// 2 when not, 1 for a usage error. Output is UTF-8.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "Unzip.h"
#include "Utf8.h"
#include "ZipReader.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace {

// Converts to UTF-8, joining a UTF-16 surrogate pair into one code point when wchar_t is two
// bytes. Example: D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600. A lone surrogate goes to
// AppendUtf8 unchanged.
std::string Utf8(const wchar_t* w) {
  std::string out;
  for (; w && *w; ++w) {
    uint32_t c = static_cast<uint32_t>(*w);
    // A terminator in w[1] fails the range test, so nothing past the string is read.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && w[1] >= 0xDC00 && w[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(w[1]) - 0xDC00);
      ++w;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// FILETIME counts 100 ns ticks since 1601; dividing by 10^7 and subtracting 11644473600 gives Unix
// seconds, which are split into days and seconds of day and turned into a civil date. Example:
// 1600000000 s gives day 18518 and 44800 s, so 2020-09-13 12:26:40.
std::string TimeText(const FILETIME& ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  int64_t secs = static_cast<int64_t>(ticks / 10000000) - 11644473600LL;
  // Floor division, so for times before 1970 rem still falls in 0..86399.
  int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  int64_t rem = secs - days * 86400;
  // Shifts day 0 to 0000-03-01, so each leap day falls at a year's end; an era is 400 years,
  // 146097 days.
  int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  // mp counts months from March; January and February (m <= 2) belong to the following civil year,
  // hence the + (m <= 2) below.
  unsigned d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
  char buf[64];
  snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", y, m, d,
           static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
  return buf;
}

// The meaning of detail depends on status: an OS error code for open failures, a catalog code for
// extraction failures; an extraction detail that matches no catalog code is shown as an OS write
// error.
std::string Reason(ZipStatus status, int detail) {
  switch (status) {
    case ZIPST_OPEN_FAILED:
      return "cannot create the file or folder (OS error " + std::to_string(detail) + ")";
    case ZIPST_EXTRACT_FAILED:
      switch (detail) {
        case ZCAT_CRC_MISMATCH: return "corrupt data: CRC-32 mismatch";
        case ZCAT_DATA_ERROR: return "corrupt data: inflate error or data shorter than declared";
        case ZCAT_IO_ERROR: return "read error: entry data beyond the end of the archive";
        case ZCAT_NO_MEMORY: return "out of memory";
        case ZCAT_BAD_ARCHIVE: return "local header does not match the central directory";
        default: return "write failed (OS error " + std::to_string(detail) + ")";
      }
    case ZIPST_NO_MEMORY: return "out of memory";
    case ZIPST_BAD_LOCAL_HEADER:
      return detail == ZCAT_END_OF_LIST || detail == ZCAT_IO_ERROR
                 ? "central header unreadable"
                 : "local header does not match the central directory";
    case ZIPST_READ_FAILED: return "cannot read the local extra field";
    case ZIPST_NAME_TOO_LONG: return "name or path too long";
    case ZIPST_UNSAFE_NAME: return "refused: name leaves the target folder";
    // These catalog values arriving as the status are reported as failures to find or trust the
    // end record.
    case ZCAT_IO_ERROR: return "not a ZIP archive: no end record found";
    case ZCAT_BAD_ARCHIVE: return "end record inconsistent (other disk, counts, or directory position)";
    default: return "status " + std::to_string(status);
  }
}

// One tab-separated line on stderr: index, name (or "?"), reason.
void Fail(int index, const wchar_t* name, ZipStatus status, int detail) {
  fprintf(stderr, "%d\t%s\t%s\n", index, name ? Utf8(name).c_str() : "?",
          Reason(status, detail).c_str());
}

// A negative index reports the archive itself; clearing the flag tells Extract the failure was not
// the target folder's.
void OnEntry(void* opened, const UnzipEntryResult& r) {
  if (r.index < 0) {
    *static_cast<bool*>(opened) = false;
    fprintf(stderr, "cannot open the archive: %s\n",
            r.status == ZIPST_OPEN_FAILED ? "cannot open the file" : Reason(r.status, r.detail).c_str());
    return;
  }
  if (r.status != ZIPST_OK) Fail(r.index, r.name, r.status, r.detail);
}

int List(const wchar_t* archive) {
  ZipStatus status = ZIPST_OK;
  ZipReaderHandle* h = ZipReaderOpen(archive, &status);
  if (!h) {
    fprintf(stderr, "cannot open the archive: %s\n",
            status == ZIPST_OPEN_FAILED ? "cannot open the file" : Reason(status, 0).c_str());
    return 2;
  }
  ZipEntryInfoW info;
  // Index -1 asks for the entry count, returned in info.index.
  ZipReaderGetEntry(h, -1, &info);
  int count = info.index;
  printf("index\tattributes\tcompressed\tsize\twrite time (UTC)\tname\n");
  for (int i = 0; i < count; ++i) {
    ZipStatus st = ZipReaderGetEntry(h, i, &info);
    // A failed entry is reported and skipped; the listing still returns 0.
    if (st != ZIPST_OK) {
      Fail(i, nullptr, st, ZipReaderLastDetail(h));
      continue;
    }
    printf("%d\t0x%02x\t%u\t%u\t%s\t%s\n", i, info.attributes,
           static_cast<unsigned>(info.compressedSize), static_cast<unsigned>(info.uncompressedSize),
           TimeText(info.writeTime).c_str(), Utf8(info.name).c_str());
  }
  ZipReaderClose(h);
  return 0;
}

int Extract(const wchar_t* archive, const wchar_t* folder) {
  bool opened = true;
  bool done = UnzipToFolderEx(archive, folder, &OnEntry, &opened);
  // The callback left opened true, so the archive opened and the folder is what failed.
  if (!done && opened) fprintf(stderr, "cannot create the target folder\n");
  return done ? 0 : 2;
}

int Run(int argc, const std::wstring* argv) {
  // argv[0] is the program; the exact argument counts reject extra arguments.
  if (argc == 3 && argv[1] == L"l") return List(argv[2].c_str());
  if (argc == 4 && argv[1] == L"x") return Extract(argv[2].c_str(), argv[3].c_str());
  fprintf(stderr, "usage: tovunzip l ARCHIVE | tovunzip x ARCHIVE DIR\n");
  return 1;
}

}  // namespace

#ifdef _WIN32
int main() {
  // Binary mode keeps the UTF-8 bytes as written, with no LF-to-CRLF translation.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring args[4];
  // At most four are copied, but the real argc is passed on, so extra arguments still hit the
  // usage error.
  for (int i = 0; i < argc && i < 4; ++i) args[i] = wargv[i];
  LocalFree(wargv);
  return Run(argc, args);
}
#else
#include <locale.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  // Makes mbstowcs decode the arguments as UTF-8.
  setlocale(LC_CTYPE, "C.UTF-8");
  std::wstring args[4];
  for (int i = 0; i < argc && i < 4; ++i) {
    // Asks for the length first; an undecodable argument returns -1 and exits with 1.
    size_t n = mbstowcs(nullptr, argv[i], 0);
    if (n == static_cast<size_t>(-1)) return 1;
    args[i].resize(n);
    // n + 1 also writes the terminator, into the slot std::wstring keeps past its n characters.
    mbstowcs(&args[i][0], argv[i], n + 1);
  }
  return Run(argc, args);
}
#endif
