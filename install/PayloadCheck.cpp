/*
 * Checks a file on disk against an entry of the ZIP payload built into this executable.
 * FindPayload locates the payload resource in memory, FindPayloadEntry walks its catalog for an
 * entry name and returns the size and CRC-32 the archive declares, and MatchesPayloadEntry reads
 * the file through and compares both.
 */
#include "PayloadCheck.h"

#include <zlib.h>

#include "FileRules.h"
#include "Handles.h"
#include "Product.h"
#include "ZipReader.h"

namespace tov {

bool FindPayload(const void** data, uint32_t* size) {
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(kPayloadId), kPayloadType);
  HGLOBAL mem = res ? LoadResource(nullptr, res) : nullptr;
  *data = mem ? LockResource(mem) : nullptr;
  *size = *data ? SizeofResource(nullptr, res) : 0;
  return *data != nullptr;
}

namespace {

// The payload entry's declared size and CRC-32.
bool FindPayloadEntry(const wchar_t* name, uint32_t* size, uint32_t* crc) {
  const void* data;
  uint32_t payloadSize;
  if (!FindPayload(&data, &payloadSize)) return false;
  ZipStatus status = ZIPST_OK;
  CZipSource* source = CZipSource::FromMemory(data, payloadSize, &status);
  if (!source) return false;
  CZipReader reader;  // closes the archive, and with it the source
  if (reader.OpenSource(source) != ZIPST_OK) return false;
  ZipEntryInfo info;
  // Entry -1 gives the entry count in info.index, which bounds the search.
  if (reader.GetEntry(-1, &info) != ZIPST_OK) return false;
  for (int i = 0, count = info.index; i < count; ++i) {
    wchar_t entryName[kZipWideNameUnits];
    // An entry that cannot be read or whose name does not convert is skipped, not fatal; the first
    // name equal ignoring case wins.
    if (reader.GetEntry(i, &info) != ZIPST_OK ||
        !NarrowToWide(kZipWideNameUnits, info.name, entryName) ||
        CompareStringOrdinal(entryName, -1, name, -1, TRUE) != CSTR_EQUAL)
      continue;
    *size = reader.Catalog()->Current().uncompressedSize;
    *crc = reader.Catalog()->Current().crc;
    return true;
  }
  return false;
}

}  // namespace

bool MatchesPayloadEntry(const wchar_t* file, const wchar_t* name) {
  uint32_t size = 0, crc = 0;
  if (!file || !name || !FindPayloadEntry(name, &size, &crc)) return false;
  CFileHandle in;
  RetryWhileHeld([&] {
    in.Reset(CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(in);
  });
  if (!in) return false;
  unsigned char buffer[16384];
  uint64_t total = 0;
  uLong sum = crc32(0, nullptr, 0);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in.Get(), buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) break;
    total += got;
    // A file longer than the declared size fails as soon as it passes it, without reading the
    // rest.
    if (total > size) return false;
    sum = crc32(sum, buffer, got);
  }
  // Size and CRC must both match: a matching CRC over a shorter file still fails.
  return total == size && sum == crc;
}

}  // namespace tov
