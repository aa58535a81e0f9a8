#pragma once
// The archive reader: random access to entries by index, entry information
// with Windows attributes, times and UTF-16 names, and extraction of an
// entry to a file. Callers use the handle functions below; all of them
// return reader statuses (ZIPST_*), except that opening can fail with a
// negative catalog status.
#include <stdint.h>

#include "ZipCatalog.h"
#include "ZipTypes.h"

class CZipReader {
 public:
  CZipReader() { baseFolder[0] = L'\0'; }
  ~CZipReader();
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;

  // Opens the archive at zipPath: ZIPST_OK, ZIPST_ALREADY_OPEN, the source's
  // ZIPST_OPEN_FAILED / ZIPST_NO_MEMORY, or ZCAT_IO_ERROR / ZCAT_BAD_ARCHIVE /
  // ZCAT_NO_MEMORY.
  ZipStatus Open(const wchar_t* zipPath);
  // The same over a source made by the caller (taken over in every case).
  ZipStatus OpenSource(CZipSource* source);
  // Index -1 asks for the entry count; 0..count-1 for an entry.
  ZipStatus GetEntry(int index, ZipEntryInfo* info);
  // Writes entry index to the file targetPath (directory entries: creates
  // the entry's own folders below baseFolder instead).
  ZipStatus Extract(int index, const wchar_t* targetPath);

  // The open archive's catalog (null before Open), for reading the current
  // entry's header or data directly; owned by the reader.
  CZipCatalog* Catalog() const { return catalog; }

  // Why the last failure of GetEntry or Extract happened, for diagnostics:
  // the catalog status or OS error code behind a ZIPST_* result (0 when
  // none; ZCAT_END_OF_LIST when an unreadable central header earlier in the
  // walk bars the way).
  int LastDetail() const { return lastDetail; }

 private:
  CZipCatalog* catalog = nullptr;
  ZipEntryInfo cachedInfo = {};
  int cachedIndex = -1;
  wchar_t baseFolder[MAX_PATH];  // current folder at Open, ending in "\"
  int lastDetail = 0;
  // Makes entry index current; false when the walk cannot get there.
  bool PositionOn(int index);
};

struct ZipReaderHandle {
  int32_t kind;  // kZipReaderKind
  CZipReader* reader;
};
constexpr int32_t kZipReaderKind = 1;

// Null on failure; *status (optional) receives the reason.
ZipReaderHandle* ZipReaderOpen(const wchar_t* zipPath, ZipStatus* status = nullptr);
// The same for an archive in memory, which must stay there until closed.
ZipReaderHandle* ZipReaderOpenMemory(const void* data, uint32_t size,
                                     ZipStatus* status = nullptr);
ZipStatus ZipReaderGetEntry(ZipReaderHandle* handle, int index, ZipEntryInfoW* info);
ZipStatus ZipReaderExtract(ZipReaderHandle* handle, int index, const wchar_t* targetPath);
ZipStatus ZipReaderClose(ZipReaderHandle* handle);
// The reader's LastDetail() after ZipReaderGetEntry or ZipReaderExtract; 0
// for a null handle or one that is not a reader's.
int ZipReaderLastDetail(const ZipReaderHandle* handle);

// The stored 8-bit name in the ANSI code page into count UTF-16 units;
// false when it does not fit.
bool NarrowToWide(uint32_t count, const char* name, wchar_t* out);
// Unix seconds (a "UT" block's signed 32 bits) to FILETIME; 0 or less is
// 1970-01-01 00:00:00 UTC.
FILETIME UnixTimeToFileTime(int32_t t);
// Windows attributes from a central header's external attributes.
uint32_t ZipAttributesFromExternal(uint32_t external);
// Units NarrowToWide may fill for an entry name: 258 characters and the
// terminator, one unit short of MAX_PATH.
constexpr uint32_t kZipWideNameUnits = MAX_PATH - 1;
