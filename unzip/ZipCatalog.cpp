#include "ZipCatalog.h"

#include <new>

namespace {

constexpr uint32_t kEndSearchSpan = 0xFFFF;  // the end record lies in the last 64 KiB
constexpr uint32_t kEndSearchStep = 1024;
constexpr uint32_t kSignatureSize = 4;

// Reads a field into *v; a short read makes the status ZCAT_IO_ERROR.
void Field16(CZipSource* s, uint32_t* v, ZipStatus* status) {
  if (!s->ReadU16(v)) *status = ZCAT_IO_ERROR;
}
void Field32(CZipSource* s, uint32_t* v, ZipStatus* status) {
  if (!s->ReadU32(v)) *status = ZCAT_IO_ERROR;
}

// Reads len bytes into buf (at most size of them; the rest is skipped). A
// name-style buffer gets a terminator when there is room for one.
ZipStatus ReadVariable(CZipSource* s, uint32_t len, void* buf, uint32_t size, bool terminate) {
  uint32_t skip = len;
  if (buf && size > 0) {
    uint32_t take = len < size ? len : size;
    if (take > 0 && s->Read(buf, take, 1) != 1) return ZCAT_IO_ERROR;
    if (terminate && len < size) static_cast<char*>(buf)[len] = '\0';
    skip = len - take;
  }
  if (skip > 0 && !s->Seek(skip, zipos::kSeekCurrent)) return ZCAT_IO_ERROR;
  return ZCAT_OK;
}

}  // namespace

uint32_t CZipCatalog::FindEndRecord(CZipSource* source) {
  if (!source->Seek(0, zipos::kSeekEnd)) return 0;
  uint32_t size = source->Tell();
  uint32_t maxBack = size < kEndSearchSpan ? size : kEndSearchSpan;
  unsigned char window[kEndSearchStep + kSignatureSize];
  uint32_t back = kSignatureSize;
  uint32_t found = 0;
  while (back < maxBack) {
    back = back + kEndSearchStep > maxBack ? maxBack : back + kEndSearchStep;
    uint32_t start = size - back;
    uint32_t len = size - start < kEndSearchStep + kSignatureSize ? size - start
                                                                   : kEndSearchStep + kSignatureSize;
    if (!source->Seek(start, zipos::kSeekBegin) || source->Read(window, len, 1) != 1) break;
    for (uint32_t i = len - kSignatureSize + 1; i-- > 0;) {
      if (window[i] == 0x50 && window[i + 1] == 0x4B && window[i + 2] == 0x05 &&
          window[i + 3] == 0x06) {
        found = start + i;
        break;
      }
    }
    if (found != 0) break;
  }
  return found;
}

CZipCatalog* CZipCatalog::OpenArchive(CZipSource* source, ZipStatus* status) {
  *status = ZCAT_OK;
  uint32_t pos = FindEndRecord(source);
  if (pos == 0) {
    // Not found: there is nothing to read as an end record.
    *status = ZCAT_IO_ERROR;
    source->Close();
    return nullptr;
  }
  if (!source->Seek(pos, zipos::kSeekBegin)) *status = ZCAT_IO_ERROR;
  uint32_t signature = 0, disk = 0, dirDisk = 0, entriesHere = 0, entriesTotal = 0;
  Field32(source, &signature, status);
  Field16(source, &disk, status);
  Field16(source, &dirDisk, status);
  Field16(source, &entriesHere, status);
  Field16(source, &entriesTotal, status);
  if (entriesTotal != entriesHere || disk != 0 || dirDisk != 0) *status = ZCAT_BAD_ARCHIVE;
  uint32_t dirSize = 0, dirOffset = 0, commentLen = 0;
  Field32(source, &dirSize, status);
  Field32(source, &dirOffset, status);
  Field16(source, &commentLen, status);
  // Compared in 64 bits: offset + size must not wrap round to pass the check.
  uint64_t endAt = static_cast<uint64_t>(pos) + source->InitialOffset();
  uint64_t dirEnd = static_cast<uint64_t>(dirOffset) + dirSize;
  if (*status == ZCAT_OK && endAt < dirEnd) *status = ZCAT_BAD_ARCHIVE;
  if (*status != ZCAT_OK) {
    source->Close();
    return nullptr;
  }
  uint32_t prefix = static_cast<uint32_t>(endAt - dirEnd);
  source->CountFromFileStart();

  CZipCatalog* cat = new (std::nothrow) CZipCatalog;
  if (!cat) {
    source->Close();
    *status = ZCAT_NO_MEMORY;
    return nullptr;
  }
  cat->source = source;
  cat->entryCount = entriesHere;
  cat->commentLength = commentLen;
  cat->prefixLength = prefix;
  cat->endRecordPos = pos;
  cat->directorySize = dirSize;
  cat->directoryOffset = dirOffset;
  GoToFirstEntry(cat);
  return cat;
}

ZipStatus CZipCatalog::CloseArchive(CZipCatalog* cat) {
  if (!cat) return ZCAT_BAD_PARAM;
  if (cat->openEntry) CloseEntry(cat);
  cat->source->Close();
  delete cat;
  return ZCAT_OK;
}

ZipStatus CZipCatalog::GoToFirstEntry(CZipCatalog* cat) {
  if (!cat) return ZCAT_BAD_PARAM;
  cat->currentDirPos = cat->directoryOffset;
  cat->currentIndex = 0;
  ZipStatus st = ReadCentralEntry(cat, &cat->current, &cat->currentLocalOffset, nullptr, 0, nullptr, 0,
                            nullptr, 0);
  cat->currentValid = st == ZCAT_OK;
  return st;
}

ZipStatus CZipCatalog::GoToNextEntry(CZipCatalog* cat) {
  if (!cat) return ZCAT_BAD_PARAM;
  if (!cat->currentValid || cat->currentIndex + 1 >= cat->entryCount) return ZCAT_END_OF_LIST;
  cat->currentIndex++;
  cat->currentDirPos += kZipCentralHeaderSize + cat->current.nameLength +
                        cat->current.extraLength + cat->current.commentLength;
  ZipStatus st = ReadCentralEntry(cat, &cat->current, &cat->currentLocalOffset, nullptr, 0, nullptr, 0,
                            nullptr, 0);
  cat->currentValid = st == ZCAT_OK;
  return st;
}

ZipStatus CZipCatalog::ReadCentralEntry(CZipCatalog* cat, ZipCentralEntry* entry,
                                  uint32_t* localOffset, char* name, uint32_t nameSize,
                                  void* extra, uint32_t extraSize, char* comment,
                                  uint32_t commentSize) {
  if (!cat) return ZCAT_BAD_PARAM;
  CZipSource* s = cat->source;
  ZipStatus status = ZCAT_OK;
  if (!s->Seek(static_cast<int64_t>(cat->currentDirPos) + cat->prefixLength, zipos::kSeekBegin))
    return ZCAT_IO_ERROR;
  uint32_t signature = 0;
  if (!s->ReadU32(&signature))
    status = ZCAT_IO_ERROR;
  else if (signature != kZipCentralSignature)
    status = ZCAT_BAD_ARCHIVE;

  ZipCentralEntry e = {};
  uint32_t dateTime16[2] = {0, 0};
  uint32_t local = 0;
  Field16(s, &e.versionMadeBy, &status);
  Field16(s, &e.versionNeeded, &status);
  Field16(s, &e.flags, &status);
  Field16(s, &e.method, &status);
  Field16(s, &dateTime16[0], &status);
  Field16(s, &dateTime16[1], &status);
  e.dosDateTime = dateTime16[0] | (dateTime16[1] << 16);
  Field32(s, &e.crc, &status);
  Field32(s, &e.compressedSize, &status);
  Field32(s, &e.uncompressedSize, &status);
  Field16(s, &e.nameLength, &status);
  Field16(s, &e.extraLength, &status);
  Field16(s, &e.commentLength, &status);
  Field16(s, &e.diskNumberStart, &status);
  Field16(s, &e.internalAttributes, &status);
  Field32(s, &e.externalAttributes, &status);
  Field32(s, &local, &status);

  if (status == ZCAT_OK && name) status = ReadVariable(s, e.nameLength, name, nameSize, true);
  if (status == ZCAT_OK && extra) status = ReadVariable(s, e.extraLength, extra, extraSize, false);
  if (status == ZCAT_OK && comment) {
    if (!extra && e.extraLength > 0 && !s->Seek(e.extraLength, zipos::kSeekCurrent))
      status = ZCAT_IO_ERROR;
    if (status == ZCAT_OK) status = ReadVariable(s, e.commentLength, comment, commentSize, true);
  }
  if (status == ZCAT_OK) {
    if (entry) *entry = e;
    if (localOffset) *localOffset = local;
  }
  return status;
}

ZipStatus CZipCatalog::CheckLocalHeader(CZipCatalog* cat, uint32_t* dataSkip,
                                  uint32_t* localExtraOffset, uint32_t* localExtraLength) {
  if (!cat) return ZCAT_BAD_PARAM;
  *dataSkip = *localExtraOffset = *localExtraLength = 0;
  CZipSource* s = cat->source;
  if (!s->Seek(static_cast<int64_t>(cat->currentLocalOffset) + cat->prefixLength,
               zipos::kSeekBegin))
    return ZCAT_IO_ERROR;
  ZipStatus status = ZCAT_OK;
  uint32_t signature = 0, version = 0, flags = 0, method = 0, dateTime = 0, crc = 0;
  uint32_t packed = 0, size = 0, nameLen = 0, extraLen = 0;
  Field32(s, &signature, &status);
  Field16(s, &version, &status);
  Field16(s, &flags, &status);
  Field16(s, &method, &status);
  Field32(s, &dateTime, &status);
  Field32(s, &crc, &status);
  Field32(s, &packed, &status);
  Field32(s, &size, &status);
  Field16(s, &nameLen, &status);
  Field16(s, &extraLen, &status);
  if (status == ZCAT_OK) {
    const ZipCentralEntry& c = cat->current;
    bool sizesWaived = (flags & kZipFlagDataDescriptor) != 0;
    if (signature != kZipLocalSignature || method != c.method ||
        (method != kZipMethodStored && method != kZipMethodDeflated) ||
        (!sizesWaived &&
         (crc != c.crc || packed != c.compressedSize || size != c.uncompressedSize)) ||
        nameLen != c.nameLength)
      status = ZCAT_BAD_ARCHIVE;
  }
  *dataSkip = nameLen + extraLen;
  *localExtraOffset = cat->currentLocalOffset + kZipLocalHeaderSize + nameLen;
  *localExtraLength = extraLen;
  return status;
}
