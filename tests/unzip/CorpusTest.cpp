// The conformance corpus: 99 archives written by other projects, each with
// the files (and folders) that extract-all must leave in an empty target.
// The corpus lives outside the repository; without it the test is skipped.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Sha256.h"
#include "TestFs.h"
#include "Unzip.h"

using namespace ziptest;

namespace {

// Builds the corpus path from the build-time macro and reads it as UTF-8. On Windows builds, an
// absolute path that starts with '/' gets "Z:" put in front of it.
fs::path CorpusDir() {
  std::string dir = TOV_ZIP_CORPUS_DIR;
#ifdef _WIN32
  // A host path, seen through Wine's drive Z:.
  if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;
#endif
  return fs::u8path(dir);
}

// Splits on sep and drops every '\r', so CRLF files read like LF files. It always returns at least
// one field: "" gives {""}, and "a,b," gives {"a", "b", ""}.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// manifest.tsv: archive name -> expected_dirs column.
std::map<std::string, std::string> ExpectedDirs(const fs::path& corpus) {
  // The first line is the header. Each later row is keyed by its first field, and a repeated
  // archive name keeps its last row.
  std::map<std::string, std::string> out;
  std::istringstream in(ReadText(corpus / "manifest.tsv"));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> head = Split(line, '\t');
  // After this loop, col is the index of the expected_dirs header. If that header is missing, col
  // equals head.size(), so only rows with more fields than the header count.
  size_t col = 0;
  while (col < head.size() && head[col] != "expected_dirs") ++col;
  while (std::getline(in, line)) {
    std::vector<std::string> f = Split(line, '\t');
    // A row too short to reach the column is skipped, so it never counts toward the 99 checked
    // below.
    if (f.size() > col) out[f[0]] = f[col];
  }
  return out;
}

// Inserts every prefix that ends at a '/', separator included. "a/b/c.txt" adds "a/" and "a/b/". A
// folder name such as "a/b/" also adds itself, because its last '/' ends the whole string.
void AddAncestors(std::set<std::string>& dirs, const std::string& rel) {
  for (size_t p = rel.find('/'); p != std::string::npos && p + 1 < rel.size() + 1;
       p = rel.find('/', p + 1))
    dirs.insert(rel.substr(0, p + 1));
}

}  // namespace

// The manifest decides which archives are tested. Whether a "<name>.expected" listing exists
// decides whether each one must open. Every archive is extracted into its own fresh scratch
// folder.
TEST(ZipCorpus, EveryArchiveGivesItsExpectedOutcome) {
  fs::path corpus = CorpusDir();
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus.string();
  std::map<std::string, std::string> dirColumn = ExpectedDirs(corpus);
  ASSERT_EQ(99u, dirColumn.size());
  int matched = 0;
  for (const auto& [name, dirsText] : dirColumn) {
    SCOPED_TRACE(name);
    fs::path archive = corpus / fs::u8path(name);
    fs::path expectedFile = corpus / fs::u8path(name + ".expected");
    bool opens = fs::exists(expectedFile);
    ScratchDir scratch;
    fs::path target = scratch.Path() / "out";
    bool result = UnzipToFolder(fs::path(archive).make_preferred().wstring().c_str(),
                               fs::path(target).make_preferred().wstring().c_str());
    // ok mirrors this archive's EXPECT checks, so the tally below counts archives that pass
    // completely.
    bool ok = true;
    if (!opens) {
      ok &= !result;
      ok &= !fs::exists(target);
      EXPECT_FALSE(result);
      EXPECT_FALSE(fs::exists(target)) << "target created for an archive that does not open";
    } else {
      std::set<std::string> wantFiles, wantDirs, gotFiles, gotDirs;
      std::map<std::string, std::string> wantHash;
      std::istringstream in(ReadText(expectedFile));
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An expected line holds a 64-character hex digest, two separator characters, and then the
        // relative path. The path starts at 66, so lines without at least one path character are
        // skipped.
        if (line.size() < 67) continue;
        std::string rel = line.substr(66);
        wantFiles.insert(rel);
        wantHash[rel] = line.substr(0, 64);
        // The parent folders of each listed file are expected to exist too.
        AddAncestors(wantDirs, rel);
      }
      // The column holds "-" or nothing when there are no extra folders. Otherwise it holds
      // comma-separated folder names, each of which brings its parents with it.
      if (dirsText != "-" && !dirsText.empty()) {
        for (const std::string& d : Split(dirsText, ',')) {
          wantDirs.insert(d);
          AddAncestors(wantDirs, d);
        }
      }
      std::error_code ec;
      // The error_code form yields no entries, without throwing, when extraction left no target.
      for (auto& p : fs::recursive_directory_iterator(target, ec)) {
        std::string rel = fs::relative(p.path(), target).generic_u8string();
        if (p.is_directory()) {
          // Folders get a trailing '/' so they compare in the same form as wantDirs.
          gotDirs.insert(rel + "/");
        } else {
          gotFiles.insert(rel);
          // Only expected files are hashed. Extra or missing files show up in the set comparison
          // instead.
          if (wantHash.count(rel)) {
            std::string hash = Sha256Hex(ReadText(p.path()));
            EXPECT_EQ(wantHash[rel], hash) << rel;
            ok &= wantHash[rel] == hash;
          }
        }
      }
      EXPECT_TRUE(result);
      EXPECT_EQ(wantFiles, gotFiles);
      EXPECT_EQ(wantDirs, gotDirs);
      ok &= result && wantFiles == gotFiles && wantDirs == gotDirs;
    }
    // Nothing lands beside the target, whatever the archive says.
    std::set<std::string> around;
    // The scratch folder may hold only "out", or nothing at all when the archive did not open.
    for (auto& p : fs::directory_iterator(scratch.Path())) around.insert(p.path().filename().u8string());
    std::set<std::string> allowed = {"out"};
    EXPECT_TRUE(around == allowed || around.empty()) << "write outside the target";
    ok &= around == allowed || around.empty();
    // The bool adds 0 or 1.
    matched += ok;
  }
  std::printf("corpus: %d of %zu archives match\n", matched, dirColumn.size());
  EXPECT_EQ(99, matched);
}
