// What only the Win32 edge shows: attributes, file times, the current
// folder as the base of relative targets, files in use.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <map>
#include <string>

#include "TestFs.h"
#include "Unzip.h"
#include "ZipReader.h"

using namespace ziptest;

namespace {

// A file's write time (UTC) as "YYYY-MM-DD hh:mm:ss"; empty if unreadable.
std::string WriteTimeOf(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  FILETIME w = {};
  SYSTEMTIME st = {};
  bool read = GetFileTime(file, nullptr, nullptr, &w) && FileTimeToSystemTime(&w, &st);
  CloseHandle(file);
  if (!read) return "";
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
           st.wHour, st.wMinute, st.wSecond);
  return text;
}

}  // namespace

TEST(UnzipToFolderWin, PayloadFilesAreReadOnlyWithTheirDosTime) {
  ScratchDir d;
  Archive a;
  Entry exe = File("tovelin.exe", std::string(70000, 'M'));
  Entry un = File("UnInst.exe", "uninstaller");
  un.external = 0x80;
  a.entries = {exe, un};
  WriteBytes(d.Path() / "tovbox.zip", a.Build());
  ASSERT_TRUE(UnzipToFolder(d.W("tovbox.zip").c_str(), d.W("tovbox").c_str()));
  DWORD exeAttr = GetFileAttributesW(d.W("tovbox/tovelin.exe").c_str());
  DWORD unAttr = GetFileAttributesW(d.W("tovbox/UnInst.exe").c_str());
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
            exeAttr & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  // The file system adds the archive bit to every new file itself.
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY),
            unAttr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  // The DOS stamp 2014-03-07 21:37:40 is taken as it stands, as UTC.
  EXPECT_EQ("2014-03-07 21:37:40", WriteTimeOf(d.W("tovbox/tovelin.exe")));
}

TEST(UnzipToFolderWin, UtWriteTimeIsFoundBehindAStub) {
  ScratchDir d;
  Archive a;
  Entry e = File("t.txt", "t");
  e.localExtra = UtBlock(1, {1600000000});  // 2020-09-13 12:26:40 UTC
  a.entries = {e};
  a.prefix.assign(4096, 'M');
  WriteBytes(d.Path() / "sfx.exe", a.Build());
  ASSERT_TRUE(UnzipToFolder(d.W("sfx.exe").c_str(), d.W("out").c_str()));
  EXPECT_EQ("2020-09-13 12:26:40", WriteTimeOf(d.W("out/t.txt")));
}

TEST(UnzipToFolderWin, TargetFolderForms) {
  Archive a;
  a.entries = {File("f.txt", "f")};
  for (const wchar_t* suffix : {L"", L"\\", L"/"}) {
    ScratchDir d;
    WriteBytes(d.Path() / "a.zip", a.Build());
    std::wstring target = d.W("new") + suffix;
    EXPECT_TRUE(UnzipToFolder(d.W("a.zip").c_str(), target.c_str()));
    EXPECT_EQ("f", ReadText(d.Path() / "new" / "f.txt"));
  }
}

TEST(UnzipToFolderWin, FileInUseFailsAloneAndKeepsItsContent) {
  ScratchDir d;
  Archive a;
  Entry e = File("busy.txt", "new");
  e.external = 0x81A40000;
  a.entries = {e, File("free.txt", "free")};
  WriteBytes(d.Path() / "a.zip", a.Build());
  fs::create_directory(d.Path() / "out");
  WriteBytes(d.Path() / "out" / "busy.txt", Bytes{'o', 'l', 'd'});
  HANDLE h = CreateFileW(d.W("out/busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  std::map<std::wstring, int> st;
  EXPECT_TRUE(UnzipToFolderEx(d.W("a.zip").c_str(), d.W("out").c_str(),
                               [](void* c, const UnzipEntryResult& r) {
                                 (*static_cast<std::map<std::wstring, int>*>(c))[r.name] = r.status;
                               },
                               &st));
  CloseHandle(h);
  EXPECT_EQ(ZIPST_OPEN_FAILED, st[L"busy.txt"]);
  EXPECT_EQ("old", ReadText(d.Path() / "out" / "busy.txt"));
  EXPECT_EQ("free", ReadText(d.Path() / "out" / "free.txt"));
}

TEST(ZipReaderExtractWin, RelativeTargetsAndFolderEntriesUseTheCurrentFolder) {
  ScratchDir d;
  Archive a;
  a.entries = {Folder("d1/d2/"), File("x.txt", "x"), Folder("../up/")};
  WriteBytes(d.Path() / "a.zip", a.Build());
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  fs::create_directory(d.Path() / "cwd");
  ASSERT_TRUE(SetCurrentDirectoryW(d.W("cwd").c_str()));
  ZipReaderHandle* h = ZipReaderOpen(d.W("a.zip").c_str());
  ASSERT_TRUE(h);
  // A folder entry makes its own folders below the current folder,
  // whatever the target says.
  EXPECT_EQ(ZIPST_OK, ZipReaderExtract(h, 0, L"ignored\\target"));
  // A relative target gets its folders; an absolute one does not.
  EXPECT_EQ(ZIPST_OK, ZipReaderExtract(h, 1, L"sub/deeper\\x.txt"));
  EXPECT_EQ(ZIPST_OPEN_FAILED, ZipReaderExtract(h, 1, d.W("missing/x.txt").c_str()));
  // A climbing folder part makes no folders.
  EXPECT_EQ(ZIPST_OPEN_FAILED, ZipReaderExtract(h, 1, L"..\\made\\x.txt"));
  // Nor does a trailing ".."; the file lands where the path resolves.
  EXPECT_EQ(ZIPST_OK, ZipReaderExtract(h, 1, L"stray/..\\y.txt"));
  // A folder entry that would climb out is refused.
  EXPECT_EQ(ZIPST_UNSAFE_NAME, ZipReaderExtract(h, 2, L"x"));
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderExtract(h, 3, L"x"));
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderExtract(nullptr, 0, L"x"));
  EXPECT_EQ(ZIPST_BAD_ARGUMENT, ZipReaderExtract(h, 1, nullptr));
  EXPECT_EQ(ZIPST_NAME_TOO_LONG, ZipReaderExtract(h, 1, std::wstring(300, L'x').c_str()));
  EXPECT_EQ(ZIPST_OK, ZipReaderClose(h));
  SetCurrentDirectoryW(saved);
  EXPECT_EQ((std::set<std::string>{"a.zip", "cwd/", "cwd/d1/", "cwd/d1/d2/", "cwd/sub/",
                                   "cwd/sub/deeper/", "cwd/sub/deeper/x.txt", "cwd/y.txt"}),
            Tree(d.Path()));
}

// Windows paths: separators of both kinds in any order, and a drive root,
// which exists and need not be made.
TEST(CreateDirectoryTreeWin, MakesMixedSeparatorChainsAndAcceptsADriveRoot) {
  ScratchDir d;
  std::wstring mixed = d.W("t") + L"\\y/z\\";
  EXPECT_TRUE(CreateDirectoryTree(mixed.c_str()));
  EXPECT_TRUE(fs::is_directory(d.Path() / "t" / "y" / "z"));
  EXPECT_TRUE(CreateDirectoryTree(L"C:\\"));
}
