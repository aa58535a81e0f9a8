// libFuzzer target over the reader's core: open an archive held in memory,
// list every entry, read every entry's data to its end (bounded), and put
// every name through the conversion and the containment test.
#include <stddef.h>
#include <stdint.h>

#include "ZipPaths.h"
#include "ZipReader.h"

namespace {
constexpr uint32_t kMaxOutputPerEntry = 4u << 20;  // keeps ratio bombs quick
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZipStatus status = ZIPST_OK;
  if (size > 0xFFFFFFFFu) return 0;
  CZipSource* source = CZipSource::FromMemory(data, static_cast<uint32_t>(size), &status);
  if (!source) return 0;
  CZipReader reader;
  if (reader.OpenSource(source) != ZIPST_OK) return 0;
  ZipEntryInfo info;
  reader.GetEntry(-1, &info);
  static unsigned char buffer[kZipBlockSize];
  for (int i = 0; i < info.index; ++i) {
    ZipEntryInfo entry;
    if (reader.GetEntry(i, &entry) == ZIPST_OK) {
      wchar_t name[MAX_PATH];
      if (NarrowToWide(kZipWideNameUnits, entry.name, name)) IsContainedEntryName(name);
    }
    CZipCatalog* cat = reader.Catalog();
    if (cat->CurrentIndex() != static_cast<uint32_t>(i) || !cat->HasCurrent()) continue;
    if (CZipCatalog::OpenEntry(cat) != ZCAT_OK) continue;
    uint32_t total = 0;
    for (;;) {
      int n = CZipCatalog::ReadEntry(cat, buffer, sizeof buffer);
      if (n <= 0) break;
      total += static_cast<uint32_t>(n);
      if (total > kMaxOutputPerEntry) break;
    }
    CZipCatalog::CloseEntry(cat);
  }
  return 0;
}
