// One table of 256 entries, made by the compiler: a byte per step is fast
// enough for the payload and costs 1 KiB where faster tables cost 8.
#include "Crc32.h"

namespace {

struct Table {
  uint32_t entry[256];
};

constexpr Table MakeTable() {
  Table t = {};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t.entry[i] = c;
  }
  return t;
}

constexpr Table kTable = MakeTable();

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  while (size--) crc = kTable.entry[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
