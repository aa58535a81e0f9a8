// Writes the fuzzer's seed archives: each feature of the format the reader
// meets, built with the tests' archive builder.
#include <cstdio>
#include <string>

#include "../ZipBuilder.h"

using namespace ziptest;

// Writes seed0.zip to seed3.zip into DIR; exits 1 on a wrong argument count or any failed open or
// write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeSeeds DIR\n");
    return 1;
  }
  std::string text;
  // About 3000 short numbered lines, long enough to deflate with real back-references.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  std::vector<Archive> seeds;
  Archive a;
  a.entries = {Folder("dir/"), File("dir/a.txt", text), File("b.bin", std::string(300, '\1'), 0),
               File("empty", "", 0)};
  seeds.push_back(a);
  Archive ut;
  Entry e = File("t.txt", "time");
  e.localExtra = UtBlock(7, {1000, 2000, 3000});
  ut.entries = {e};
  ut.prefix.assign(64, 'M');
  ut.comment = "comment";
  seeds.push_back(ut);
  Archive dd;
  Entry d = File("d.txt", text);
  // Flag bit 3 with zeroed local CRC and sizes: the real values sit only in the central header,
  // and no descriptor bytes follow the data.
  d.localFlags = 8;
  d.localCrc = d.localCsize = d.localUsize = 0;
  dd.entries = {d, File("../up.txt", "x"), File("C:/x", "x")};
  seeds.push_back(dd);
  Archive bad;
  Entry c = File("crc.txt", text);
  c.crc = 1;
  bad.entries = {c, File("ok.txt", "ok")};
  // Claims three entries for an archive of two, beside a CRC that does not match.
  bad.endCount = 3;
  seeds.push_back(bad);
  for (size_t i = 0; i < seeds.size(); ++i) {
    Bytes b = seeds[i].Build();
    std::string path = std::string(argv[1]) + "/seed" + std::to_string(i) + ".zip";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size()) return 1;
    std::fclose(f);
  }
  return 0;
}
