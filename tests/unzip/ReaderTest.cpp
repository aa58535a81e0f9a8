// The catalog and the reader through ZipReaderOpen / ZipReaderGetEntry on
// archives written to real files.
#include <gtest/gtest.h>

#include "TestFs.h"
#include "ZipReader.h"

using namespace ziptest;

namespace {

// Writes the bytes as a.zip in a fresh scratch folder and opens it. The destructor closes the
// handle only if the open returned one.
struct Opened {
  ScratchDir dir;
  ZipReaderHandle* handle = nullptr;
  // Starts at an out-of-range value, so a status that ZipReaderOpen never wrote does not pass for
  // a real one.
  ZipStatus status = static_cast<ZipStatus>(-12345);
  explicit Opened(const Bytes& b) {
    WriteBytes(dir.Path() / "a.zip", b);
    handle = ZipReaderOpen(dir.W("a.zip").c_str(), &status);
  }
  ~Opened() {
    if (handle) ZipReaderClose(handle);
  }
};

// FILETIME counts 100-nanosecond ticks from its own epoch. Dividing by 10^7 gives seconds, and
// subtracting 11644473600 moves the count to the Unix epoch.
int64_t UnixOf(const FILETIME& ft) {
  uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64_t>(t / 10000000) - 11644473600LL;
}

// This is every time the cases below expect when no UT block supplies one.
constexpr int64_t kDosUnix = 1394228260;  // 2014-03-07 21:37:40 UTC, the builder's stamp

// Wraps a single entry in an otherwise default archive.
Archive One(Entry e) {
  Archive a;
  a.entries = {std::move(e)};
  return a;
}

}  // namespace

// Each case expects a status, and a handle exactly when that status is ZIPST_OK.
TEST(ZipReaderOpen, EndRecordSearchAndChecks) {
  struct Case {
    const char* what;
    Bytes bytes;
    int status;
  };
  std::vector<Case> cases;
  // A bare end record is expected to fail like an empty file, with ZCAT_IO_ERROR.
  cases.push_back({"only an end record", Archive{}.Build(), ZCAT_IO_ERROR});
  Archive c = One(File("x", "x"));
  // A 65513-byte comment plus the 22-byte end record spans 65535 bytes, which is the largest case
  // that still opens. One more comment byte is expected to hide the end record.
  c.comment.assign(65513, 'c');
  cases.push_back({"comment of 65513 bytes", c.Build(), ZIPST_OK});
  c.comment.assign(65514, 'c');
  cases.push_back({"comment of 65514 bytes", c.Build(), ZCAT_IO_ERROR});
  Archive s = One(File("x", "x"));
  s.prefix.assign(3000, 'S');
  cases.push_back({"stub before the archive", s.Build(), ZIPST_OK});
  Archive d = One(File("x", "x"));
  // A non-zero disk number is refused as a bad archive, not as a read error.
  d.endDisk = 1;
  cases.push_back({"second disk", d.Build(), ZCAT_BAD_ARCHIVE});
  Archive t = One(File("x", "x"));
  t.endTotal = 2;
  cases.push_back({"totals differ", t.Build(), ZCAT_BAD_ARCHIVE});
  Archive b = One(File("x", "x"));
  // The directory size is increased by 1000, so it claims to extend past where the end record
  // starts.
  b.dirSizeDelta = 1000;
  cases.push_back({"directory ends beyond the end record", b.Build(), ZCAT_BAD_ARCHIVE});
  Archive w = One(File("x", "x"));
  w.dirEndWrapsTo = 5;  // offset + size wraps round past 2^32 to 5
  cases.push_back({"directory offset wraps", w.Build(), ZCAT_BAD_ARCHIVE});
  Bytes cut = One(File("x", "x")).Build();
  cut.resize(cut.size() - 10);  // the end record stops after its counts
  cases.push_back({"end record cut short", cut, ZCAT_IO_ERROR});
  cases.push_back({"empty file", Bytes(), ZCAT_IO_ERROR});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Opened o(k.bytes);
    EXPECT_EQ(k.status, o.status);
    EXPECT_EQ(k.status == ZIPST_OK, o.handle != nullptr);
  }
}

// Index -1 asks for the count. The count arrives in info.index, with the name, attributes and
// compressed size cleared. Valid indexes run from 0 to count-1.
TEST(ZipReaderGetEntry, CountIndexesAndHandles) {
  Archive a;
  a.entries = {File("a.txt", "a"), File("b.txt", "b")};
  Opened o(a.Build());
  ASSERT_TRUE(o.handle);
  ZipEntryInfoW info;
  ASSERT_EQ(ZIPST_OK, ZipReaderGetEntry(o.handle, -1, &info));
  EXPECT_EQ(2, info.index);
  EXPECT_EQ(L'\0', info.name[0]);
  EXPECT_EQ(0u, info.attributes);
  EXPECT_EQ(0, info.compressedSize);
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderGetEntry(o.handle, 2, &info));
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderGetEntry(o.handle, -2, &info));
  // Backwards and forwards, and the same index twice.
  for (int i : {1, 0, 1, 1, 0}) {
    ASSERT_EQ(ZIPST_OK, ZipReaderGetEntry(o.handle, i, &info));
    EXPECT_EQ(i, info.index);
    EXPECT_STREQ(i ? L"b.txt" : L"a.txt", info.name);
    EXPECT_EQ(1, info.uncompressedSize);
  }
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderGetEntry(nullptr, 0, &info));
  // This copy shares the real reader but has a different first member. Both GetEntry and Close are
  // expected to refuse it.
  ZipReaderHandle wrong = {2, o.handle->reader};
  EXPECT_EQ(ZIPST_WRONG_HANDLE, ZipReaderGetEntry(&wrong, 0, &info));
  EXPECT_EQ(ZIPST_WRONG_HANDLE, ZipReaderClose(&wrong));
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderClose(nullptr));
  // Calling Open on a reader that is already open reports ZIPST_ALREADY_OPEN instead of reopening.
  EXPECT_EQ(ZIPST_ALREADY_OPEN, o.handle->reader->Open(o.dir.W("a.zip").c_str()));
}

TEST(ZipReaderGetEntry, LocalHeaderMustMatchTheDirectory) {
  struct Case {
    const char* what;
    Entry entry;
    int status;
  };
  std::vector<Case> cases;
  Entry e = File("x.txt", "some text");
  cases.push_back({"consistent", e, ZIPST_OK});
  Entry dd = e;
  // Flag bit 0x0008 lets the local CRC and sizes be zero without a mismatch.
  dd.localFlags = 0x0008;
  dd.localCrc = dd.localCsize = dd.localUsize = 0;
  cases.push_back({"data descriptor waives CRC and sizes", dd, ZIPST_OK});
  Entry crc = e;
  crc.localCrc = 1;
  cases.push_back({"CRC differs", crc, ZIPST_BAD_LOCAL_HEADER});
  Entry size = e;
  size.localUsize = 1;
  cases.push_back({"size differs", size, ZIPST_BAD_LOCAL_HEADER});
  Entry method = e;
  method.localMethod = 0;
  cases.push_back({"method differs", method, ZIPST_BAD_LOCAL_HEADER});
  Entry bzip = e;
  // The method matches in both headers, yet method 12 is still expected to fail with
  // ZIPST_BAD_LOCAL_HEADER.
  bzip.method = 12;
  bzip.hasRaw = true;
  bzip.rawData = Bytes(9, 'z');
  cases.push_back({"method 12 in both", bzip, ZIPST_BAD_LOCAL_HEADER});
  Entry name = e;
  name.localNameLen = 4;
  cases.push_back({"name length differs", name, ZIPST_BAD_LOCAL_HEADER});
  Entry sig = e;
  sig.badLocalSignature = true;
  cases.push_back({"signature", sig, ZIPST_BAD_LOCAL_HEADER});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Opened o(One(k.entry).Build());
    ASSERT_TRUE(o.handle);
    ZipEntryInfoW info;
    EXPECT_EQ(k.status, ZipReaderGetEntry(o.handle, 0, &info));
  }
  // A local header that runs into the end of the file is a failed read.
  Archive a = One(File("x.txt", "some text", 0));
  a.entries[0].hasRaw = true;  // no data at all
  // The entry has no data, and its local offset points 20 bytes before the end of the file. That
  // is too few bytes for a local header, and CheckLocalHeader is expected to report ZCAT_IO_ERROR.
  a.entries[0].centralLocalOffset = static_cast<int64_t>(a.Build().size() - 20);
  Opened o(a.Build());
  ASSERT_TRUE(o.handle);
  uint32_t skip, off, len;
  EXPECT_EQ(ZCAT_IO_ERROR, CZipCatalog::CheckLocalHeader(o.handle->reader->Catalog(), &skip, &off, &len));
}

TEST(ZipReaderGetEntry, AttributesFromExternalAttributes) {
  struct Case {
    uint32_t external, attributes;
  } cases[] = {
      {0x20, 0xA1},        {0x80, 0x81},        {0x00, 0x81},         {0x81A40000, 0x80},
      {0x41ED0000, 0x90},  {0x10, 0x91},        {0x41ED0010, 0x90},   {0x81A40001, 0x81},
      {0x81A40026, 0xA6},  {0x81240000, 0x81},  {0x40000000, 0x91},
  };
  // Each case stores one external-attributes value and expects the paired attributes value in
  // info.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.external);
    Entry e = File("x", "x");
    e.external = k.external;
    Opened o(One(e).Build());
    ZipEntryInfoW info;
    ASSERT_EQ(ZIPST_OK, ZipReaderGetEntry(o.handle, 0, &info));
    EXPECT_EQ(k.attributes, info.attributes);
  }
}

TEST(ZipReaderGetEntry, TimesFromDosStampAndUtBlock) {
  struct Case {
    const char* what;
    Bytes extra;
    int64_t write, access, creation;
  };
  // This is a foreign extra block: a two-byte id, a length of 3 and three data bytes. The UT block
  // after it must still be found.
  Bytes other = {'x', 'y', 3, 0, 1, 2, 3};
  Bytes twoUt = UtBlock(1, {1000});
  Bytes second = UtBlock(1, {2000});
  twoUt.insert(twoUt.end(), second.begin(), second.end());
  Bytes afterOther = other;
  Bytes ut7 = UtBlock(7, {1000, 2000, 3000});
  afterOther.insert(afterOther.end(), ut7.begin(), ut7.end());
  Bytes truncated = UtBlock(7, {1000, 2000, 3000});
  truncated.resize(truncated.size() - 2);  // creation time cut off
  // The block's length field says 0x7FFF, but only two bytes follow. The case expects all three
  // times to stay at the DOS stamp.
  Bytes longBlock = {'z', 'z', 0xFF, 0x7F, 1, 2};  // claims more than the field holds
  // In these cases UT flag 1 supplies only the write time and flag 7 all three. Zero and negative
  // values are expected as 0.
  Case cases[] = {
      {"no extra field", {}, kDosUnix, kDosUnix, kDosUnix},
      {"write time only", UtBlock(1, {1000}), 1000, kDosUnix, kDosUnix},
      {"all three after another block", afterOther, 1000, 2000, 3000},
      {"second UT block ignored", twoUt, 1000, kDosUnix, kDosUnix},
      {"time cut off by the field's end", truncated, 1000, 2000, kDosUnix},
      {"zero is 1970", UtBlock(1, {0}), 0, kDosUnix, kDosUnix},
      {"negative is 1970", UtBlock(1, {0x80000000u}), 0, kDosUnix, kDosUnix},
      {"the last second of 32 bits", UtBlock(1, {0x7FFFFFFFu}), 2147483647, kDosUnix, kDosUnix},
      {"block longer than the field", longBlock, kDosUnix, kDosUnix, kDosUnix},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case runs with and without a 777-byte stub, so UT offsets must hold relative to the
    // archive's real start.
    for (size_t prefix : {0, 777}) {
      Entry e = File("x", "x");
      e.localExtra = k.extra;
      Archive a = One(e);
      a.prefix.assign(prefix, 'P');  // a stub does not hide the UT block
      Opened o(a.Build());
      ZipEntryInfoW info;
      ASSERT_EQ(ZIPST_OK, ZipReaderGetEntry(o.handle, 0, &info));
      EXPECT_EQ(k.write, UnixOf(info.writeTime));
      EXPECT_EQ(k.access, UnixOf(info.accessTime));
      EXPECT_EQ(k.creation, UnixOf(info.creationTime));
    }
  }
}

TEST(ZipReaderGetEntry, NamesConvertFromTheAnsiCodePage) {
  // Windows-1252 bytes, as the installer meets them on a Western system.
  Opened o(One(File("caf\xE9 \x80.txt", "x")).Build());
  ZipEntryInfoW info;
  ASSERT_EQ(ZIPST_OK, ZipReaderGetEntry(o.handle, 0, &info));
  EXPECT_STREQ(L"caf\u00E9 \u20AC.txt", info.name);
  // 258 characters fit with the terminator; 259 do not, and are not cut.
  Archive a;
  a.entries = {File(std::string(258, 'n'), "x"), File(std::string(259, 'n'), "x"),
               File(std::string(260, 'n'), "x")};
  Opened l(a.Build());
  EXPECT_EQ(ZIPST_OK, ZipReaderGetEntry(l.handle, 0, &info));
  EXPECT_EQ(258u, wcslen(info.name));
  EXPECT_EQ(ZIPST_NAME_TOO_LONG, ZipReaderGetEntry(l.handle, 1, &info));
  EXPECT_EQ(ZIPST_NAME_TOO_LONG, ZipReaderGetEntry(l.handle, 2, &info));
}
