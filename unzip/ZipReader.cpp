#include "ZipReader.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

#include "ZipPlatform.h"

namespace {

constexpr uint32_t kExtUnixDirectory = 0x40000000;
constexpr uint32_t kExtUnixOwnerWrite = 0x00800000;
constexpr uint32_t kExtDosReadOnly = 0x01;
constexpr uint32_t kExtDosHidden = 0x02;
constexpr uint32_t kExtDosSystem = 0x04;
constexpr uint32_t kExtDosDirectory = 0x10;
constexpr uint32_t kExtDosArchive = 0x20;

// Extended-timestamp block ("UT") of the local extra field.
constexpr unsigned char kUtTag0 = 0x55, kUtTag1 = 0x54;
constexpr uint32_t kExtraBlockHeader = 4;
constexpr unsigned kUtHasWrite = 1, kUtHasAccess = 2, kUtHasCreation = 4;

uint32_t Le16(const unsigned char* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

// A UT time is a signed 32-bit count of seconds (values with the top bit set
// are before 1970, and so become 1970-01-01).
FILETIME UtTime(const unsigned char* p) {
  return UnixTimeToFileTime(static_cast<int32_t>(Le32(p)));
}

}  // namespace

uint32_t ZipAttributesFromExternal(uint32_t x) {
  uint32_t a = FILE_ATTRIBUTE_NORMAL;
  if ((x & kExtUnixDirectory) || (x & kExtDosDirectory))
    a = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL;
  if (x & kExtDosArchive) a |= FILE_ATTRIBUTE_ARCHIVE;
  if (x & kExtDosHidden) a |= FILE_ATTRIBUTE_HIDDEN;
  if (!(x & kExtUnixOwnerWrite) || (x & kExtDosReadOnly)) a |= FILE_ATTRIBUTE_READONLY;
  if (x & kExtDosSystem) a |= FILE_ATTRIBUTE_SYSTEM;
  return a;
}

FILETIME UnixTimeToFileTime(int32_t t) {
  // 32 bits of seconds cannot overflow the ticks.
  uint64_t ticks = static_cast<uint64_t>((t < 0 ? 0 : t) + kFileTimeSecondsTo1970) *
                   kFileTimeTicksPerSecond;
  FILETIME ft = {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
  return ft;
}

bool NarrowToWide(uint32_t count, const char* name, wchar_t* out) {
  return zipos::AnsiToWide(name, out, count);
}

CZipReader::~CZipReader() {
  if (catalog) CZipCatalog::CloseArchive(catalog);
}

ZipStatus CZipReader::Open(const wchar_t* zipPath) {
  if (catalog) return ZIPST_ALREADY_OPEN;
  ZipStatus status = ZIPST_OK;
  CZipSource* source = CZipSource::Open(zipPath, &status);
  if (!source) return status;
  return OpenSource(source);
}

ZipStatus CZipReader::OpenSource(CZipSource* source) {
  if (catalog) {
    source->Close();
    return ZIPST_ALREADY_OPEN;
  }
  // The base folder for relative targets: the current folder and "\". When
  // it does not fit, it stays empty and no folders are made for them.
  baseFolder[0] = L'\0';
  if (zipos::GetCurrentDir(baseFolder, MAX_PATH - 1)) {
    size_t n = wcslen(baseFolder);
    baseFolder[n] = L'\\';
    baseFolder[n + 1] = L'\0';
  } else {
    baseFolder[0] = L'\0';
  }
  ZipStatus status = ZCAT_OK;
  catalog = CZipCatalog::OpenArchive(source, &status);
  return catalog ? ZIPST_OK : status;
}

bool CZipReader::PositionOn(int index) {
  uint32_t want = static_cast<uint32_t>(index);
  if (want < catalog->CurrentIndex()) CZipCatalog::GoToFirstEntry(catalog);
  while (catalog->CurrentIndex() < want) {
    // An unreadable central header ends the walk: there is no way past it.
    if (CZipCatalog::GoToNextEntry(catalog) != ZCAT_OK) return false;
  }
  return catalog->HasCurrent();
}

ZipStatus CZipReader::GetEntry(int index, ZipEntryInfo* info) {
  if (!catalog) return ZIPST_BAD_ARGUMENT;
  if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= catalog->EntryCount()))
    return ZIPST_BAD_ARGUMENT;
  if (catalog->HasOpenEntry()) CZipCatalog::CloseEntry(catalog);
  lastDetail = 0;
  if (index == cachedIndex && index != -1) {
    *info = cachedInfo;
    return ZIPST_OK;
  }
  if (index == -1) {
    memset(info, 0, sizeof *info);
    info->index = static_cast<int32_t>(catalog->EntryCount());
    return ZIPST_OK;
  }
  if (!PositionOn(index)) {
    lastDetail = ZCAT_END_OF_LIST;  // the walk cannot reach this entry
    return ZIPST_BAD_LOCAL_HEADER;
  }
  // A name must fit the record with its terminator; a cut-off name would
  // name some other file.
  if (catalog->Current().nameLength >= sizeof info->name) return ZIPST_NAME_TOO_LONG;
  char name[sizeof info->name] = {};
  ZipStatus st = CZipCatalog::ReadCentralEntry(catalog, nullptr, nullptr, name, sizeof name, nullptr, 0,
                                         nullptr, 0);
  if (st != ZCAT_OK) {
    lastDetail = st;
    return ZIPST_BAD_LOCAL_HEADER;
  }
  uint32_t dataSkip = 0, extraOffset = 0, extraLength = 0;
  st = CZipCatalog::CheckLocalHeader(catalog, &dataSkip, &extraOffset, &extraLength);
  if (st != ZCAT_OK) {
    lastDetail = st;
    return ZIPST_BAD_LOCAL_HEADER;
  }
  // The local extra field lies at the same prefix-adjusted position as
  // every other record.
  CZipSource* s = catalog->Source();
  if (!s->Seek(static_cast<int64_t>(extraOffset) + catalog->PrefixLength(), zipos::kSeekBegin))
    return ZIPST_READ_FAILED;
  unsigned char* extra = nullptr;
  if (extraLength > 0) {
    extra = static_cast<unsigned char*>(malloc(extraLength));
    if (!extra) return ZIPST_NO_MEMORY;
    if (s->Read(extra, extraLength, 1) != 1) {
      free(extra);
      return ZIPST_READ_FAILED;
    }
  }

  const ZipCentralEntry& c = catalog->Current();
  ZipEntryInfo out;
  memset(&out, 0, sizeof out);
  out.index = static_cast<int32_t>(catalog->CurrentIndex());
  memcpy(out.name, name, sizeof out.name);
  out.attributes = ZipAttributesFromExternal(c.externalAttributes);
  out.compressedSize = static_cast<int32_t>(c.compressedSize);
  out.uncompressedSize = static_cast<int32_t>(c.uncompressedSize);
  // The DOS stamp as it stands: no local-to-UTC conversion. An invalid
  // stamp leaves the times zero, which file-time setting skips.
  FILETIME dos = {0, 0};
  zipos::DosDateTimeToFileTime(static_cast<uint16_t>(c.dosDateTime >> 16),
                               static_cast<uint16_t>(c.dosDateTime & 0xFFFF), &dos);
  out.accessTime = out.creationTime = out.writeTime = dos;

  if (extraLength > kExtraBlockHeader) {
    for (uint32_t p = 0; p + kExtraBlockHeader < extraLength;) {
      uint32_t size = Le16(extra + p + 2);
      if (extra[p] != kUtTag0 || extra[p + 1] != kUtTag1) {
        p += kExtraBlockHeader + size;
        continue;
      }
      unsigned flags = extra[p + 4];
      uint32_t q = p + 5;
      if ((flags & kUtHasWrite) && q + 4 <= extraLength) {
        out.writeTime = UtTime(extra + q);
        q += 4;
      }
      if ((flags & kUtHasAccess) && q + 4 <= extraLength) {
        out.accessTime = UtTime(extra + q);
        q += 4;
      }
      if ((flags & kUtHasCreation) && q + 4 <= extraLength) out.creationTime = UtTime(extra + q);
      break;
    }
  }
  free(extra);
  *info = out;
  cachedInfo = out;
  cachedIndex = index;
  return ZIPST_OK;
}

namespace {

// A handle for `reader` once `opened` (its Open's status) is ZIPST_OK; the
// reader is deleted otherwise.
ZipReaderHandle* HandleFor(CZipReader* reader, ZipStatus opened, ZipStatus* status) {
  *status = opened;
  if (opened != ZIPST_OK) {
    delete reader;
    return nullptr;
  }
  ZipReaderHandle* h = new (std::nothrow) ZipReaderHandle;
  if (!h) {
    delete reader;
    *status = ZIPST_NO_MEMORY;
    return nullptr;
  }
  h->kind = kZipReaderKind;
  h->reader = reader;
  return h;
}

}  // namespace

ZipReaderHandle* ZipReaderOpen(const wchar_t* zipPath, ZipStatus* status) {
  ZipStatus dummy;
  if (!status) status = &dummy;
  CZipReader* reader = new (std::nothrow) CZipReader;
  if (!reader) {
    *status = ZIPST_NO_MEMORY;
    return nullptr;
  }
  return HandleFor(reader, reader->Open(zipPath), status);
}

ZipReaderHandle* ZipReaderOpenMemory(const void* data, uint32_t size, ZipStatus* status) {
  ZipStatus dummy;
  if (!status) status = &dummy;
  CZipSource* source = CZipSource::FromMemory(data, size, status);
  if (!source) return nullptr;
  CZipReader* reader = new (std::nothrow) CZipReader;
  if (!reader) {
    source->Close();
    *status = ZIPST_NO_MEMORY;
    return nullptr;
  }
  return HandleFor(reader, reader->OpenSource(source), status);
}

ZipStatus ZipReaderGetEntry(ZipReaderHandle* handle, int index, ZipEntryInfoW* info) {
  if (!handle) return ZIPST_BAD_ARGUMENT;
  if (handle->kind != kZipReaderKind) return ZIPST_WRONG_HANDLE;
  ZipEntryInfo narrow;
  ZipStatus st = handle->reader->GetEntry(index, &narrow);
  if (st != ZIPST_OK) return st;
  // A name that does not convert into the buffer is refused, not cut short.
  if (!NarrowToWide(kZipWideNameUnits, narrow.name, info->name)) return ZIPST_NAME_TOO_LONG;
  info->name[MAX_PATH - 1] = L'\0';
  info->index = narrow.index;
  info->attributes = narrow.attributes;
  info->accessTime = narrow.accessTime;
  info->creationTime = narrow.creationTime;
  info->writeTime = narrow.writeTime;
  info->compressedSize = narrow.compressedSize;
  info->uncompressedSize = narrow.uncompressedSize;
  return ZIPST_OK;
}

int ZipReaderLastDetail(const ZipReaderHandle* handle) {
  if (!handle || handle->kind != kZipReaderKind) return 0;
  return handle->reader->LastDetail();
}

ZipStatus ZipReaderExtract(ZipReaderHandle* handle, int index, const wchar_t* targetPath) {
  if (!handle) return ZIPST_BAD_ARGUMENT;
  if (handle->kind != kZipReaderKind) return ZIPST_WRONG_HANDLE;
  return handle->reader->Extract(index, targetPath);
}

ZipStatus ZipReaderClose(ZipReaderHandle* handle) {
  if (!handle) return ZIPST_BAD_ARGUMENT;
  if (handle->kind != kZipReaderKind) return ZIPST_WRONG_HANDLE;
  delete handle->reader;  // closes the open entry and the archive
  delete handle;
  return ZIPST_OK;
}
