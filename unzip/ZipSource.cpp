#include "ZipSource.h"

#include <new>

CZipSource* CZipSource::Open(const wchar_t* path, int* status) {
  ZipFileHandle h = zipos::OpenRead(path);
  if (!zipos::IsValid(h)) {
    *status = ZIPST_OPEN_FAILED;
    return nullptr;
  }
  return FromHandle(h, status);
}

CZipSource* CZipSource::FromHandle(ZipFileHandle handle, int* status) {
  CZipSource* s = new (std::nothrow) CZipSource(handle);
  if (!s) {
    zipos::Close(handle);
    *status = ZIPST_NO_MEMORY;
    return nullptr;
  }
  s->canSeek = zipos::IsDisk(handle);
  if (s->canSeek) {
    uint64_t pos = 0;
    if (zipos::Seek(handle, 0, zipos::kSeekCurrent, &pos)) s->initialOffset = static_cast<uint32_t>(pos);
  }
  *status = ZIPST_OK;
  return s;
}

void CZipSource::Close() {
  zipos::Close(handle);
  delete this;
}

uint32_t CZipSource::Tell() {
  if (!canSeek) return 0;
  uint64_t pos = 0;
  if (!zipos::Seek(handle, 0, zipos::kSeekCurrent, &pos)) return 0;
  return static_cast<uint32_t>(pos - initialOffset);
}

int CZipSource::Seek(int64_t offset, int origin) {
  if (!canSeek) return kSeekNotSeekable;
  zipos::SeekOrigin o;
  switch (origin) {
    case 0:
      o = zipos::kSeekBegin;
      offset += initialOffset;
      break;
    case 1:
      o = zipos::kSeekCurrent;
      break;
    case 2:
      o = zipos::kSeekEnd;
      break;
    default:
      return kSeekBadOrigin;
  }
  // A position the OS refuses is reported: reading on from wherever the file
  // stood would hand out bytes of some other record.
  return zipos::Seek(handle, offset, o, nullptr) ? kSeekOk : kSeekFailed;
}

uint32_t CZipSource::Read(void* dest, uint32_t size, uint32_t count) {
  if (size == 0 || count == 0) return 0;
  uint64_t total = static_cast<uint64_t>(size) * count;
  if (total > 0xFFFFFFFFu) return 0;
  uint32_t got = 0;
  if (!zipos::Read(handle, dest, static_cast<uint32_t>(total), &got)) readError = true;
  return got / size;
}

int CZipSource::ReadU16(uint32_t* value) {
  unsigned char b[2];
  if (Read(b, 2, 1) != 1) return -1;
  *value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8);
  return 0;
}

int CZipSource::ReadU32(uint32_t* value) {
  unsigned char b[4];
  if (Read(b, 4, 1) != 1) return -1;
  *value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return 0;
}
