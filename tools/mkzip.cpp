// mkzip: packs files into a ZIP archive the way a Windows tool does: every
// entry at the root, in the order given, deflated, external attributes 0x20
// (archive). The entries are deflated by libdeflate at its highest level,
// which writes standard deflate data in fewer bytes than zlib's level 9. The entries' DOS time is SOURCE_DATE_EPOCH (seconds since 1970,
// taken as UTC) when set, so that a build can be reproduced, else the local
// time of packing. The build uses it for the installer's payload.
//
//   [SOURCE_DATE_EPOCH=SECONDS] mkzip OUT.zip NAME=PATH [NAME=PATH ...]
//
// Exits 0 on success, 1 on any error (the partial archive is removed).
#include <libdeflate.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr unsigned kLocalSig = 0x04034b50;
constexpr unsigned kCentralSig = 0x02014b50;
constexpr unsigned kEndSig = 0x06054b50;
constexpr unsigned kVersion = 20;        // 2.0: deflate
constexpr unsigned kMethodDeflate = 8;
constexpr unsigned kAttrArchive = 0x20;  // FILE_ATTRIBUTE_ARCHIVE
constexpr int kLevel = 12;               // libdeflate's smallest output
constexpr unsigned long long kZip32Limit = 0xFFFFFFFFull;  // no ZIP64 records

struct Entry {
  std::string name;
  unsigned crc = 0;
  unsigned long packed = 0, size = 0, offset = 0;
};

void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<unsigned char>& b, unsigned long v) {
  Put16(b, v & 0xffff);
  Put16(b, (v >> 16) & 0xffff);
}

bool ReadFile(const char* path, std::vector<unsigned char>& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The fields a local and a central header share, from the method to the
// extra field's length (none here).
void PutEntryFields(std::vector<unsigned char>& b, const Entry& e, unsigned dosTime,
                    unsigned dosDate) {
  Put16(b, kMethodDeflate);
  Put16(b, dosTime);
  Put16(b, dosDate);
  Put32(b, e.crc);
  Put32(b, e.packed);
  Put32(b, e.size);
  Put16(b, e.name.size());
  Put16(b, 0);
}

// Raw deflate data (no zlib header), as ZIP method 8 stores it.
bool Deflate(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(kLevel);
  if (!c) return false;
  out.resize(libdeflate_deflate_compress_bound(c, in.size()));
  size_t n = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  out.resize(n);
  return n != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkzip OUT.zip NAME=PATH [NAME=PATH ...]\n");
    return 1;
  }
  std::time_t now = std::time(nullptr);
  std::tm* t = nullptr;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    long long seconds = std::strtoll(epoch, &end, 10);
    // DOS times run from 1980 to 2107.
    if (!*epoch || *end || seconds < 315532800LL || seconds > 4354819199LL) {
      std::fprintf(stderr, "mkzip: SOURCE_DATE_EPOCH '%s' is not a time DOS can hold\n", epoch);
      return 1;
    }
    now = static_cast<std::time_t>(seconds);
    t = std::gmtime(&now);
  } else {
    t = std::localtime(&now);
  }
  unsigned dosTime = (t->tm_hour << 11) | (t->tm_min << 5) | (t->tm_sec / 2);
  unsigned dosDate = ((t->tm_year - 80) << 9) | ((t->tm_mon + 1) << 5) | t->tm_mday;

  std::vector<unsigned char> zip;
  std::vector<Entry> entries;
  for (int i = 2; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (!eq || eq == argv[i]) {
      std::fprintf(stderr, "mkzip: bad argument '%s' (want NAME=PATH)\n", argv[i]);
      return 1;
    }
    Entry e;
    e.name.assign(argv[i], static_cast<size_t>(eq - argv[i]));
    std::vector<unsigned char> data, packed;
    if (!ReadFile(eq + 1, data)) {
      std::fprintf(stderr, "mkzip: cannot read %s\n", eq + 1);
      return 1;
    }
    if (data.size() >= kZip32Limit) {
      std::fprintf(stderr, "mkzip: %s is too large for a ZIP without ZIP64\n", eq + 1);
      return 1;
    }
    if (!Deflate(data, packed)) {
      std::fprintf(stderr, "mkzip: deflate failed for %s\n", eq + 1);
      return 1;
    }
    e.crc = libdeflate_crc32(0, data.data(), data.size());
    e.size = data.size();
    e.packed = packed.size();
    e.offset = zip.size();
    Put32(zip, kLocalSig);
    Put16(zip, kVersion);
    Put16(zip, 0);  // flags
    PutEntryFields(zip, e, dosTime, dosDate);
    zip.insert(zip.end(), e.name.begin(), e.name.end());
    zip.insert(zip.end(), packed.begin(), packed.end());
    entries.push_back(e);
  }
  if (zip.size() >= kZip32Limit) {
    std::fprintf(stderr, "mkzip: the archive is too large for a ZIP without ZIP64\n");
    return 1;
  }
  unsigned long cdOffset = zip.size();
  for (const Entry& e : entries) {
    Put32(zip, kCentralSig);
    Put16(zip, kVersion);  // made by: MS-DOS/FAT host, 2.0
    Put16(zip, kVersion);
    Put16(zip, 0);
    PutEntryFields(zip, e, dosTime, dosDate);
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, kAttrArchive);
    Put32(zip, e.offset);
    zip.insert(zip.end(), e.name.begin(), e.name.end());
  }
  unsigned long cdSize = zip.size() - cdOffset;
  Put32(zip, kEndSig);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, entries.size());
  Put16(zip, entries.size());
  Put32(zip, cdSize);
  Put32(zip, cdOffset);
  Put16(zip, 0);

  FILE* out = std::fopen(argv[1], "wb");
  bool ok = out && std::fwrite(zip.data(), 1, zip.size(), out) == zip.size();
  if (out) ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "mkzip: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
