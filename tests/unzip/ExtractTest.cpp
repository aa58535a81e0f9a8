// Extract-all through the real file system: on Windows under Wine through
// the Win32 edge, natively through the POSIX one.
#include <gtest/gtest.h>

#include <map>

#include "TestFs.h"
#include "Unzip.h"
#include "ZipTypes.h"

using namespace ziptest;

namespace {

struct Outcomes {
  std::map<std::wstring, int> byName;  // entry name -> ZIPST_* status
  std::vector<int> unnamed;            // indexes whose information was unreadable
  static void Collect(void* ctx, const UnzipEntryResult& r) {
    auto* self = static_cast<Outcomes*>(ctx);
    if (r.name)
      self->byName[r.name] = r.status;
    else
      self->unnamed.push_back(r.index);
  }
};

struct Unpacked {
  ScratchDir dir;
  Outcomes outcomes;
  int result = -1;
  fs::path Target() const { return dir.Path() / "out"; }

  explicit Unpacked(const Archive& a) {
    WriteBytes(dir.Path() / "a.zip", a.Build());
    result = UnzipToFolderEx(dir.W("a.zip").c_str(), dir.W("out").c_str(), &Outcomes::Collect,
                             &outcomes);
  }
};

std::string Big(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    s += "line " + std::to_string(x % 1000) + (x & 0x10000 ? " text\n" : " more text here\n");
  }
  s.resize(n);
  return s;
}

}  // namespace

TEST(UnzipToFolder, UnpacksFilesAndFoldersInWalkOrder) {
  Archive a;
  std::string big = Big(100000);  // several 16 KiB blocks in and out
  std::string binary;
  for (int i = 0; i < 40000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  // A folder is known by its attribute; its name need not end in a separator.
  a.entries = {Folder("docs/"), Folder("docs/deep/"), File("docs/readme.txt", big),
               File("docs/deep/raw.bin", binary, 0), File("empty.txt", "", 0),
               File("empty-deflated.txt", "", 8), Folder("bare")};
  a.comment = "archive comment";
  Unpacked r(a);
  ASSERT_EQ(1, r.result);
  EXPECT_EQ((std::set<std::string>{"docs/", "docs/deep/", "docs/readme.txt", "docs/deep/raw.bin",
                                   "empty.txt", "empty-deflated.txt", "bare/"}),
            Tree(r.Target()));
  EXPECT_EQ(big, ReadText(r.Target() / "docs" / "readme.txt"));
  EXPECT_EQ(binary, ReadText(r.Target() / "docs" / "deep" / "raw.bin"));
  EXPECT_EQ("", ReadText(r.Target() / "empty.txt"));
  for (auto& [name, st] : r.outcomes.byName) EXPECT_EQ(ZIPST_OK, st) << fs::path(name).string();
}

TEST(UnzipToFolder, ArgumentsAndArchivesThatDoNotOpenCreateNothing) {
  ScratchDir d;
  std::wstring out = d.W("out");
  EXPECT_FALSE(UnzipToFolder(nullptr, out.c_str()));
  EXPECT_FALSE(UnzipToFolder(L"", out.c_str()));
  WriteBytes(d.Path() / "a.zip", [] { Archive x; x.entries = {File("x", "y")}; return x.Build(); }());
  EXPECT_FALSE(UnzipToFolder(d.W("a.zip").c_str(), nullptr));
  EXPECT_FALSE(UnzipToFolder(d.W("a.zip").c_str(), L""));
  EXPECT_FALSE(UnzipToFolder(d.W("missing.zip").c_str(), out.c_str()));
  WriteBytes(d.Path() / "text.zip", Bytes(5000, 'x'));
  EXPECT_FALSE(UnzipToFolder(d.W("text.zip").c_str(), out.c_str()));
  // Nothing but an end record: a signature at offset 0 counts as not found.
  WriteBytes(d.Path() / "empty.zip", Archive{}.Build());
  EXPECT_FALSE(UnzipToFolder(d.W("empty.zip").c_str(), out.c_str()));
  EXPECT_FALSE(fs::exists(d.Path() / "out"));
  // With a stub before it the same empty archive opens and makes the folder.
  Archive stub;
  stub.prefix = Bytes(10, 'S');
  WriteBytes(d.Path() / "stub.zip", stub.Build());
  EXPECT_TRUE(UnzipToFolder(d.W("stub.zip").c_str(), out.c_str()));
  EXPECT_TRUE(fs::is_directory(d.Path() / "out"));
  EXPECT_TRUE(Tree(d.Path() / "out").empty());
}

TEST(UnzipToFolder, FileEntriesGetNoParentFolders) {
  Archive a;
  // The folder entry comes after the file that needs it, and another file
  // has no folder entry at all: both fail alone, the walk goes on.
  a.entries = {File("late/x.txt", "x"), Folder("late/"), File("none/y.txt", "y"),
               File("top.txt", "top")};
  Unpacked r(a);
  EXPECT_EQ(1, r.result);
  EXPECT_EQ((std::set<std::string>{"late/", "top.txt"}), Tree(r.Target()));
  EXPECT_EQ(ZIPST_OPEN_FAILED, r.outcomes.byName[L"late/x.txt"]);
  EXPECT_EQ(ZIPST_OPEN_FAILED, r.outcomes.byName[L"none/y.txt"]);
}

// The one folder-chain maker, which the install engine uses too: either
// separator, existing levels accepted, a file in the way fails.
TEST(CreateDirectoryTree, MakesEveryLevelWithEitherSeparator) {
  ScratchDir d;
  std::wstring deep = d.W("a") + L"/b\\c/";
  EXPECT_TRUE(CreateDirectoryTree(deep.c_str()));
  EXPECT_TRUE(fs::is_directory(d.Path() / "a" / "b" / "c"));
  EXPECT_TRUE(CreateDirectoryTree(deep.c_str()));  // already there
  WriteBytes(d.Path() / "f", Bytes{});
  EXPECT_FALSE(CreateDirectoryTree(d.W("f").c_str()));
  EXPECT_FALSE(CreateDirectoryTree((d.W("f") + L"/sub").c_str()));
  EXPECT_FALSE(CreateDirectoryTree(L""));
  EXPECT_FALSE(CreateDirectoryTree(nullptr));
}

TEST(UnzipToFolder, RefusesNamesThatLeaveTheTarget) {
  // Each name is refused, as a file and as a folder entry; nothing appears
  // outside the target and the entries around it still extract.
  const char* kNames[] = {"../evil.txt", "..\\evil.txt", "a/../../evil.txt", "a\\..\\evil.txt",
                          "ok/..",       "/evil.txt",    "\\evil.txt",       "C:/evil.txt",
                          "c:evil.txt",  "x.txt:ads",    ".../evil.txt",     "a/.. /evil.txt",
                          "CON",         "sub/nul.txt",  "com1",             "//server/share/x"};
  for (const char* name : kNames) {
    for (bool folder : {false, true}) {
      SCOPED_TRACE(std::string(name) + (folder ? " (folder)" : " (file)"));
      Archive a;
      a.entries = {File("before.txt", "b"), folder ? Folder(name) : File(name, "evil"),
                   File("after.txt", "a")};
      ScratchDir outer;  // the target sits two levels down, so climbs land in here
      fs::create_directories(outer.Path() / "in");
      WriteBytes(outer.Path() / "a.zip", a.Build());
      Outcomes o;
      ASSERT_TRUE(UnzipToFolderEx(outer.W("a.zip").c_str(), outer.W("in/out").c_str(),
                                   &Outcomes::Collect, &o));
      EXPECT_EQ((std::set<std::string>{"a.zip", "in/", "in/out/", "in/out/after.txt",
                                       "in/out/before.txt"}),
                Tree(outer.Path()));
      std::wstring wname(name, name + strlen(name));
      EXPECT_EQ(ZIPST_UNSAFE_NAME, o.byName[wname]);
    }
  }
  // Names that merely look odd stay allowed.
  Archive ok;
  ok.entries = {Folder("a..b/"), File("a..b/..c", "1"), File("x.", "2"), File("CONFIG.SYS", "3")};
  Unpacked r(ok);
  EXPECT_EQ(ZIPST_OK, r.outcomes.byName[L"a..b/..c"]);
  EXPECT_EQ(ZIPST_OK, r.outcomes.byName[L"CONFIG.SYS"]);
}

TEST(UnzipToFolder, CorruptDataFailsTheEntryAndLeavesNoFile) {
  std::string text = Big(50000);
  Bytes deflated = Deflate(text);
  struct Case {
    const char* what;
    Entry entry;
  };
  std::vector<Case> cases;
  {
    Entry e = File("f", text, 0);
    e.crc = Crc(text) ^ 1;
    cases.push_back({"stored, CRC differs", e});
  }
  {
    Entry e = File("f", text, 8);
    e.crc = Crc(text) ^ 1;
    cases.push_back({"deflated, CRC differs", e});
  }
  {
    Entry e = File("f", text, 8);
    e.hasRaw = true;
    e.rawData = deflated;
    for (size_t i = 0; i < 40; ++i) e.rawData[i + 5] ^= 0x5A;  // not a valid deflate stream
    cases.push_back({"inflate error", e});
  }
  {
    Entry e = File("f", text, 0);
    e.hasRaw = true;
    e.rawData = Bytes(text.begin(), text.begin() + 20000);
    e.csize = 20000;  // the stored data runs out before the declared size
    cases.push_back({"stored data shorter than declared", e});
  }
  {
    Entry e = File("f", text, 8);
    e.usize = text.size() + 10;  // the stream ends before the declared size
    cases.push_back({"deflate stream ends early", e});
  }
  {
    Entry e = File("f", text, 8);
    e.hasRaw = true;
    e.rawData = Bytes(deflated.begin(), deflated.begin() + deflated.size() / 2);
    e.csize = deflated.size() / 2;  // the stream stops producing
    cases.push_back({"deflate stream cut short", e});
  }
  for (size_t declared : {text.size() - 10, size_t{0}}) {
    // The stream goes on past the declared size; the CRC is the declared
    // part's, so only the stream's end can tell.
    Entry e = File("f", text, 8);
    e.usize = declared;
    e.crc = Crc(text.substr(0, declared));
    cases.push_back({declared ? "deflate stream goes on past the declared size"
                              : "deflate stream holds data, declared empty",
                     e});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive a;
    a.entries = {c.entry, File("next.txt", "next")};
    Unpacked r(a);
    EXPECT_EQ(1, r.result);
    EXPECT_EQ(ZIPST_EXTRACT_FAILED, r.outcomes.byName[L"f"]);
    EXPECT_EQ((std::set<std::string>{"next.txt"}), Tree(r.Target()));
  }
  // Data that runs past the end of the file: a short read is a failure.
  Archive a;
  Entry e = File("f", text, 0);
  a.entries = {e};
  Bytes b = a.Build();
  ScratchDir d;
  size_t cut = 30 + 1 + 100;  // local header, name, 100 data bytes
  Bytes head(b.begin(), b.begin() + cut);
  Bytes tail(b.begin() + 30 + 1 + text.size(), b.end());
  // Keep the directory, drop most of the data; the directory offset must be
  // made to match again.
  Bytes joined = head;
  joined.insert(joined.end(), tail.begin(), tail.end());
  size_t end = joined.size() - 22;
  uint32_t off = static_cast<uint32_t>(cut);
  joined[end + 16] = off & 0xFF;
  joined[end + 17] = (off >> 8) & 0xFF;
  joined[end + 18] = (off >> 16) & 0xFF;
  joined[end + 19] = off >> 24;
  WriteBytes(d.Path() / "a.zip", joined);
  Outcomes o;
  EXPECT_TRUE(UnzipToFolderEx(d.W("a.zip").c_str(), d.W("out").c_str(), &Outcomes::Collect, &o));
  EXPECT_EQ(ZIPST_EXTRACT_FAILED, o.byName[L"f"]);
  EXPECT_TRUE(Tree(d.Path() / "out").empty());
}

TEST(UnzipToFolder, UnreadableCentralHeaderFailsTheRestWithoutHanging) {
  Archive a;
  a.entries = {File("one.txt", "1"), File("two.txt", "2"), File("three.txt", "3")};
  a.endCount = 5;  // more entries claimed than the directory holds
  a.dirSizeDelta = 0;
  Unpacked r(a);
  EXPECT_EQ(1, r.result);
  EXPECT_EQ((std::set<std::string>{"one.txt", "two.txt", "three.txt"}), Tree(r.Target()));
  EXPECT_EQ((std::vector<int>{3, 4}), r.outcomes.unnamed);

  Archive b;
  b.entries = {File("one.txt", "1"), File("two.txt", "2"), File("three.txt", "3")};
  b.centralOnlyCorrupt = true;
  Unpacked rb(b);
  EXPECT_EQ(1, rb.result);
  EXPECT_EQ((std::set<std::string>{"one.txt", "two.txt"}), Tree(rb.Target()));
  EXPECT_EQ((std::vector<int>{2}), rb.outcomes.unnamed);
}

TEST(UnzipToFolder, NamesAndPathsThatDoNotFitAreRefused) {
  ScratchDir d;
  std::wstring target = d.W("out");
  size_t room = 259 - (target.size() + 1);  // characters left for a name
  std::string fits(room, 'f');
  std::string over(room + 1, 'o');
  std::string huge(300, 'h');  // longer than the name buffer itself
  Archive a;
  a.entries = {File(fits, "fits"), File(over, "over"), File(huge, "huge"), File("small", "s")};
  WriteBytes(d.Path() / "a.zip", a.Build());
  Outcomes o;
  ASSERT_TRUE(UnzipToFolderEx(d.W("a.zip").c_str(), target.c_str(), &Outcomes::Collect, &o));
  std::set<std::string> want = {"small"};
  if (room <= 258) want.insert(fits);
  EXPECT_EQ(want, Tree(d.Path() / "out"));
  EXPECT_EQ(ZIPST_NAME_TOO_LONG, o.byName[std::wstring(over.begin(), over.end())]);
  EXPECT_EQ((std::vector<int>{2}), o.unnamed);
  // A target folder too long to take its separator is refused outright.
  std::wstring longTarget = target + L"\\" + std::wstring(258 - target.size(), L't');
  EXPECT_FALSE(UnzipToFolder(d.W("a.zip").c_str(), longTarget.c_str()));
}
