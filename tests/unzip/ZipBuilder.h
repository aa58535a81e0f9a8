/*
 * Builds a ZIP archive in memory from a list of entries, each with its own local header, data and
 * central header. Build writes every local header and its data to the output, collects the central
 * headers in a separate buffer, then appends that directory and the end record. Each field the
 * builder derives (CRC, sizes, offsets, counts) can be overridden by one Entry or Archive member.
 * Those members stay at -1, false or zero unless a test sets them, so an archive with no overrides
 * is consistent. Offsets count from the end of the prefix, not from the start of the output.
 */
#pragma once
// Builds small ZIP archives in memory for the tests, with knobs to make them
// wrong in exactly one place.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

using Bytes = std::vector<unsigned char>;

// Little-endian; bits above the low 16 are dropped.
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// zlib's deflate of size bytes: windowBits -15 raw (as ZIP holds it), 15
// with the zlib header and trailer.
inline Bytes Compress(const void* data, size_t size, int level, int strategy, int windowBits) {
  // A single deflate call with Z_FINISH into a buffer sized from deflateBound (plus slack), so the
  // whole stream is written in one pass; total_out then trims the buffer.
  z_stream z = {};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy);
  Bytes out(deflateBound(&z, static_cast<uLong>(size)) + 64);
  z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  z.avail_in = static_cast<uInt>(size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline Bytes Deflate(const std::string& data) {
  return Compress(data.data(), data.size(), 9, Z_DEFAULT_STRATEGY, -15);
}

// A fresh CRC-32 starting from 0, over the uncompressed text.
inline uint32_t Crc(const std::string& s) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

// DOS date-time: time in the low half, date in the high half.
inline uint32_t DosStamp(int y, int mo, int d, int h, int mi, int s) {
  // For 2014-03-07 21:37:40: date = (34<<9)|(3<<5)|7 = 0x4467, time = (21<<11)|(37<<5)|20 =
  // 0xACB4, stamp 0x4467ACB4. Seconds are halved, so an odd second rounds down.
  uint32_t date = ((y - 1980) << 9) | (mo << 5) | d;
  uint32_t time = (h << 11) | (mi << 5) | (s / 2);
  return (date << 16) | time;
}

// An extended-timestamp extra field: "UT", a length of one flag byte plus four bytes per time, the
// flags, then the times. The flags are not checked against the number of times, so a mismatched
// block can be built.
inline Bytes UtBlock(unsigned flags, std::vector<uint32_t> times) {
  Bytes b = {'U', 'T'};
  Put16(b, static_cast<uint32_t>(1 + 4 * times.size()));
  b.push_back(static_cast<unsigned char>(flags));
  for (uint32_t t : times) Put32(b, t);
  return b;
}

// Defaults: deflated, archive attribute 0x20, the fixed DOS stamp 2014-03-07 21:37:40.
struct Entry {
  std::string name;
  std::string data;
  uint32_t method = 8;
  uint32_t external = 0x20;
  uint32_t dosTime = DosStamp(2014, 3, 7, 21, 37, 40);
  Bytes localExtra;
  // Overrides (applied when set) to make one field wrong.
  Bytes rawData;  // the entry's data bytes as stored, instead of compressing
  bool hasRaw = false;
  // -1 means derive the value; crc, csize and usize go into both headers unless the matching local
  // override is also set.
  int64_t crc = -1, csize = -1, usize = -1;             // central (and local) values
  int64_t localCrc = -1, localCsize = -1, localUsize = -1;
  int64_t localMethod = -1, localNameLen = -1;
  int64_t centralLocalOffset = -1;  // where the central header says the local one is
  // Written only to the local header; the central flags are always 0.
  uint32_t localFlags = 0;
  bool badLocalSignature = false;
};

struct Archive {
  std::vector<Entry> entries;
  Bytes prefix;            // bytes before the archive (a stub)
  std::string comment;
  int64_t endCount = -1;   // entries claimed by the end record
  int64_t endTotal = -1;
  uint32_t endDisk = 0;
  // Added to the real directory offset and size as written in the end record.
  int64_t dirOffsetDelta = 0;
  int64_t dirSizeDelta = 0;
  // Example: a 46-byte directory and a target of 10 give an offset of 10 - 46, cast to 0xFFFFFFDC,
  // so offset plus size is 10 modulo 2^32.
  int64_t dirEndWrapsTo = -1;  // directory offset chosen so offset + size wraps to this
  bool centralOnlyCorrupt = false;  // break the signature of the last central header

  Bytes Build() const {
    Bytes out = prefix;
    Bytes central;
    const size_t base = prefix.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      // rawData wins; otherwise method 8 is deflated and any other method is stored as is. CRC and
      // uncompressed size still come from e.data, so raw bytes and those fields can disagree.
      Bytes data = e.hasRaw ? e.rawData
                            : (e.method == 8 ? Deflate(e.data)
                                             : Bytes(e.data.begin(), e.data.end()));
      uint32_t crc = e.crc >= 0 ? static_cast<uint32_t>(e.crc) : Crc(e.data);
      uint32_t csize = e.csize >= 0 ? static_cast<uint32_t>(e.csize) : static_cast<uint32_t>(data.size());
      uint32_t usize = e.usize >= 0 ? static_cast<uint32_t>(e.usize) : static_cast<uint32_t>(e.data.size());
      uint32_t localOffset = static_cast<uint32_t>(out.size() - base);
      // Only the lowest signature byte changes (0x50 to 0x51).
      Put32(out, e.badLocalSignature ? 0x04034B51u : 0x04034B50u);
      Put16(out, 20);
      Put16(out, e.localFlags);
      Put16(out, e.localMethod >= 0 ? static_cast<uint32_t>(e.localMethod) : e.method);
      Put32(out, e.dosTime);
      Put32(out, e.localCrc >= 0 ? static_cast<uint32_t>(e.localCrc) : crc);
      Put32(out, e.localCsize >= 0 ? static_cast<uint32_t>(e.localCsize) : csize);
      Put32(out, e.localUsize >= 0 ? static_cast<uint32_t>(e.localUsize) : usize);
      Put16(out, e.localNameLen >= 0 ? static_cast<uint32_t>(e.localNameLen)
                                     : static_cast<uint32_t>(e.name.size()));
      Put16(out, static_cast<uint32_t>(e.localExtra.size()));
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), e.localExtra.begin(), e.localExtra.end());
      out.insert(out.end(), data.begin(), data.end());

      // Only the last central header gets the broken signature.
      bool breakIt = centralOnlyCorrupt && i + 1 == entries.size();
      Put32(central, breakIt ? 0x02014B51u : 0x02014B50u);
      Put16(central, 20);
      Put16(central, 20);
      Put16(central, 0);
      Put16(central, e.method);
      Put32(central, e.dosTime);
      Put32(central, crc);
      Put32(central, csize);
      Put32(central, usize);
      Put16(central, static_cast<uint32_t>(e.name.size()));
      // Extra, comment, disk and internal attributes are all zero, so localExtra appears only in
      // the local header.
      Put16(central, 0);
      Put16(central, 0);
      Put16(central, 0);
      Put16(central, 0);
      Put32(central, e.external);
      Put32(central, e.centralLocalOffset >= 0 ? static_cast<uint32_t>(e.centralLocalOffset)
                                               : localOffset);
      central.insert(central.end(), e.name.begin(), e.name.end());
    }
    uint32_t dirOffset = static_cast<uint32_t>(out.size() - base + dirOffsetDelta);
    // Replaces the derived offset, dirOffsetDelta included.
    if (dirEndWrapsTo >= 0) dirOffset = static_cast<uint32_t>(dirEndWrapsTo - static_cast<int64_t>(central.size()));
    out.insert(out.end(), central.begin(), central.end());
    uint32_t n = static_cast<uint32_t>(entries.size());
    Put32(out, 0x06054B50);
    Put16(out, endDisk);
    Put16(out, 0);
    Put16(out, endCount >= 0 ? static_cast<uint32_t>(endCount) : n);
    // The total defaults to endCount when that is set, so overriding only endCount changes both
    // counts.
    Put16(out, endTotal >= 0 ? static_cast<uint32_t>(endTotal) : (endCount >= 0 ? static_cast<uint32_t>(endCount) : n));
    Put32(out, static_cast<uint32_t>(central.size() + dirSizeDelta));
    Put32(out, dirOffset);
    Put16(out, static_cast<uint32_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    return out;
  }
};

// A deflated file unless a method is given.
inline Entry File(std::string name, std::string data, uint32_t method = 8) {
  Entry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = method;
  return e;
}

// A stored entry with no data and the directory attribute 0x10.
inline Entry Folder(std::string name) {
  Entry e;
  e.name = std::move(name);
  e.method = 0;
  e.external = 0x10;
  return e;
}

}  // namespace ziptest
