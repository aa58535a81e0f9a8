// The floor for the extraction benchmark: walks the central directory of a
// ZIP archive and inflates and CRCs every entry with zlib into memory,
// writing nothing. Whatever an extractor does beyond this is its overhead.
//   zipfloor ARCHIVE     (exit 0 when every entry's CRC matched)
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Reads little-endian fields; Le32 joins two 16-bit halves, low half first.
uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

bool ReadAt(int fd, void* buf, size_t n, off_t at) {
  return pread(fd, buf, n, at) == static_cast<ssize_t>(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  off_t size = lseek(fd, 0, SEEK_END);
  // The end record is 22 bytes plus a comment of up to 65535, so it lies within the last 65557
  // bytes.
  size_t tailLen = size < 65557 ? static_cast<size_t>(size) : 65557;
  std::vector<unsigned char> tail(tailLen);
  if (!ReadAt(fd, tail.data(), tailLen, size - tailLen)) return 1;
  long end = -1;
  // Scans backward from the last place a 22-byte end record fits; the first signature found is the
  // one nearest the end.
  for (long i = static_cast<long>(tailLen) - 22; i >= 0; --i)
    if (Le32(&tail[i]) == 0x06054B50) { end = i; break; }
  if (end < 0) return 1;
  // End-record fields: entry count at offset 10, directory size at 12, directory offset at 16.
  uint32_t count = Le16(&tail[end + 10]), dirSize = Le32(&tail[end + 12]), dirOff = Le32(&tail[end + 16]);
  std::vector<unsigned char> dir(dirSize);
  if (!ReadAt(fd, dir.data(), dirSize, dirOff)) return 1;
  static unsigned char in[65536], out[65536];
  size_t p = 0;
  int bad = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* h = &dir[p];
    // Central-header fields: method at 10, CRC at 16, compressed size at 20, local-header offset
    // at 42.
    uint32_t method = Le16(h + 10), crc = Le32(h + 16), csize = Le32(h + 20);
    uint32_t local = Le32(h + 42);
    // The next header follows the 46 fixed bytes plus this entry's name, extra and comment.
    p += 46 + Le16(h + 28) + Le16(h + 30) + Le16(h + 32);
    unsigned char lh[30];
    if (!ReadAt(fd, lh, 30, local)) return 1;
    // The local header's own name and extra lengths, not the central ones, fix where the data
    // starts.
    off_t pos = local + 30 + Le16(lh + 26) + Le16(lh + 28);
    uLong c = crc32(0, nullptr, 0);
    z_stream z = {};
    // Negative window bits: raw deflate data with no zlib wrapper.
    if (method == 8) inflateInit2(&z, -15);
    uint32_t left = csize;
    while (left > 0) {
      uint32_t n = left < sizeof in ? left : sizeof in;
      if (!ReadAt(fd, in, n, pos)) return 1;
      pos += n;
      left -= n;
      if (method == 0) {
        c = crc32(c, in, n);
        continue;
      }
      z.next_in = in;
      z.avail_in = n;
      // Drains each input block through the 64 KiB output buffer, CRCing whatever was produced.
      while (z.avail_in > 0) {
        z.next_out = out;
        z.avail_out = sizeof out;
        int r = inflate(&z, Z_NO_FLUSH);
        c = crc32(c, out, sizeof out - z.avail_out);
        if (r == Z_STREAM_END) break;
        if (r != Z_OK) { ++bad; break; }
      }
    }
    if (method == 8) inflateEnd(&z);
    if (c != crc) ++bad;
  }
  close(fd);
  // Exit 2 for a CRC or inflate failure; read and format failures already returned 1.
  return bad ? 2 : 0;
}
