// Four bytes a step (slicing by four): close to the speed of the fastest
// tables at half their size. The tables are made when the program starts,
// so their 4 KiB cost nothing in the file.
#include "Crc32.h"

namespace {

struct Tables {
  uint32_t entry[4][256];

  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[0][i] = c;
    }
    // entry[k][i]: the CRC of byte i followed by k zero bytes.
    for (int k = 1; k < 4; ++k)
      for (int i = 0; i < 256; ++i)
        entry[k][i] = entry[0][entry[k - 1][i] & 0xFF] ^ (entry[k - 1][i] >> 8);
  }
};

const Tables kTables;

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const auto& t = kTables.entry;
  crc = ~crc;
  for (; size >= 4; size -= 4, p += 4) {
    crc ^= uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
  }
  for (; size > 0; --size) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
