#pragma once
// Records and status values of the ZIP reader. Plain data, shared by the
// catalog, the entry stream, the reader and the extract-all driver.
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#else
// The reader speaks Windows attributes and file times on every platform; the
// native build gets the few definitions it needs here.
struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#endif

// FILETIME counts 100-nanosecond ticks from 1601-01-01 UTC; Unix time
// seconds from 1970-01-01 UTC. Neither counts leap seconds.
constexpr int64_t kFileTimeTicksPerSecond = 10000000;
constexpr int64_t kFileTimeSecondsTo1970 = 11644473600;

// The reader's one status type. Catalog statuses (ZCAT_*) are zero or
// negative, reader statuses (ZIPST_*) zero or distinct positive values (not
// bits: one status at a time); callers test for zero. The numbers are what
// reports and the command-line tool show, and stay as they are.
enum ZipStatus : int32_t {
  // Catalog statuses.
  ZCAT_OK = 0,
  ZCAT_IO_ERROR = -1,        // end record not found, or a seek or read failed
                             // or came up short
  ZCAT_END_OF_LIST = -100,   // no further entry; nothing to read
  ZCAT_BAD_PARAM = -102,     // null catalog, no valid current entry, no open entry
  ZCAT_BAD_ARCHIVE = -103,   // a signature or consistency check failed
  ZCAT_NO_MEMORY = -104,     // allocation (or inflater set-up) failed
  ZCAT_CRC_MISMATCH = -105,  // CRC-32 of a fully read entry differs from the directory
  ZCAT_DATA_ERROR = -106,    // entry data is corrupt: inflate error, or the data
                             // ends before the declared uncompressed size

  // Reader statuses.
  ZIPST_OK = 0,
  ZIPST_OPEN_FAILED = 0x200,       // opening the archive or creating a file failed
  ZIPST_NO_MEMORY = 0x300,         // allocation failed
  ZIPST_EXTRACT_FAILED = 0x400,    // reading, checking or writing failed while
                                   // extracting; the partial file was removed
  ZIPST_BAD_LOCAL_HEADER = 0x700,  // the local header does not match the central
                                   // directory, or the central header is unreadable
  ZIPST_READ_FAILED = 0x800,       // positioning on or reading the local extra field failed
  ZIPST_NAME_TOO_LONG = 0x900,     // a name or joined path does not fit MAX_PATH units
  ZIPST_UNSAFE_NAME = 0xA00,       // the entry name would leave the target folder
  ZIPST_BAD_ARGUMENT = 0x10000,    // index out of range, or null handle
  ZIPST_WRONG_HANDLE = 0x80000,    // the handle's kind tag is not a reader's
  ZIPST_ALREADY_OPEN = 0x1000000,  // the reader already holds an archive
};

// One central-directory header, every field widened to 32 bits, file order.
struct ZipCentralEntry {
  uint32_t versionMadeBy;
  uint32_t versionNeeded;
  uint32_t flags;
  uint32_t method;
  uint32_t dosDateTime;  // time in the low 16 bits, date in the high 16 bits
  uint32_t crc;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint32_t nameLength;
  uint32_t extraLength;
  uint32_t commentLength;
  uint32_t diskNumberStart;
  uint32_t internalAttributes;
  uint32_t externalAttributes;
};

// Entry information. For the request with index -1, index holds the number
// of entries and everything else is zero.
struct ZipEntryInfo {
  int32_t index;
  char name[MAX_PATH];  // as stored, NUL-terminated
  uint32_t attributes;  // FILE_ATTRIBUTE_* derived from the external attributes
  FILETIME accessTime;
  FILETIME creationTime;
  FILETIME writeTime;
  int32_t compressedSize;
  int32_t uncompressedSize;
};

struct ZipEntryInfoW {
  int32_t index;
  wchar_t name[MAX_PATH];
  uint32_t attributes;
  FILETIME accessTime;
  FILETIME creationTime;
  FILETIME writeTime;
  int32_t compressedSize;
  int32_t uncompressedSize;
};

// Record sizes and signatures of the archive format.
constexpr uint32_t kZipEndSignature = 0x06054B50;
constexpr uint32_t kZipCentralSignature = 0x02014B50;
constexpr uint32_t kZipLocalSignature = 0x04034B50;
constexpr uint32_t kZipCentralHeaderSize = 46;
constexpr uint32_t kZipLocalHeaderSize = 30;
constexpr uint32_t kZipMethodStored = 0;
constexpr uint32_t kZipMethodDeflated = 8;
constexpr uint32_t kZipFlagDataDescriptor = 0x0008;
constexpr uint32_t kZipBlockSize = 16384;  // read and write block of the entry stream
