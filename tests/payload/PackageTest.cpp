// The installer carries the two built programs as its payload: resource
// "BIN" 228, a ZIP archive as a Windows tool makes it.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace tovtest;

namespace {

using Bytes = std::vector<unsigned char>;

unsigned Get16(const unsigned char* p) { return p[0] | p[1] << 8; }
unsigned long Get32(const unsigned char* p) { return Get16(p) | (unsigned long)Get16(p + 2) << 16; }

Bytes ReadWholeFile(const std::wstring& path) {
  Bytes data;
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return data;
  data.resize(GetFileSize(h, nullptr));
  DWORD n = 0;
  if (!data.empty()) ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
  data.resize(n);
  CloseHandle(h);
  return data;
}

struct Entry {
  unsigned madeBy = 0, method = 0, dosTime = 0, dosDate = 0;
  unsigned long externalAttributes = 0;
  Bytes data;  // inflated
};

// Reads every entry through the central directory; false on any damage.
bool ReadZip(const Bytes& zip, std::map<std::string, Entry>& out) {
  if (zip.size() < 22) return false;
  size_t end = zip.size() - 22;
  while (end > 0 && Get32(&zip[end]) != 0x06054b50) --end;
  if (Get32(&zip[end]) != 0x06054b50) return false;
  unsigned count = Get16(&zip[end + 10]);
  size_t pos = Get32(&zip[end + 16]);
  for (unsigned i = 0; i < count; ++i) {
    if (pos + 46 > zip.size() || Get32(&zip[pos]) != 0x02014b50) return false;
    const unsigned char* c = &zip[pos];
    Entry e;
    e.madeBy = Get16(c + 4);
    e.method = Get16(c + 10);
    e.dosTime = Get16(c + 12);
    e.dosDate = Get16(c + 14);
    unsigned long packed = Get32(c + 20), size = Get32(c + 24);
    unsigned nameLen = Get16(c + 28), extraLen = Get16(c + 30), commentLen = Get16(c + 32);
    e.externalAttributes = Get32(c + 38);
    size_t local = Get32(c + 42);
    std::string name(reinterpret_cast<const char*>(c + 46), nameLen);
    if (local + 30 > zip.size()) return false;
    size_t data = local + 30 + Get16(&zip[local + 26]) + Get16(&zip[local + 28]);
    if (data + packed > zip.size()) return false;
    e.data.resize(size);
    z_stream zs = {};
    if (inflateInit2(&zs, -15) != Z_OK) return false;
    zs.next_in = const_cast<unsigned char*>(&zip[data]);
    zs.avail_in = packed;
    zs.next_out = e.data.data();
    zs.avail_out = size;
    int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || zs.total_out != size) return false;
    if (crc32(0, e.data.data(), size) != Get32(c + 16)) return false;
    out[name] = std::move(e);
    pos += 46 + nameLen + extraLen + commentLen;
  }
  return true;
}

// The installer's payload, resource BIN/228; empty if it has none.
Bytes PayloadOf(const std::wstring& setupExe) {
  Bytes zip;
  HMODULE setup = LoadLibraryExW(setupExe.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!setup) return zip;
  if (HRSRC res = FindResourceW(setup, MAKEINTRESOURCEW(228), L"BIN")) {
    const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(setup, res)));
    if (p) zip.assign(p, p + SizeofResource(setup, res));
  }
  FreeLibrary(setup);
  return zip;
}

// The installer and programs to check: this build's, or those named by
// TOV_CHECK_SETUP and TOV_CHECK_PAYLOAD_DIR (Unix paths), which the payload
// option's test sets for an installer built from another folder.
std::wstring Checked(const char* variable, const char* name, std::wstring (*built)()) {
  const char* value = getenv(variable);
  if (!value || !*value) return built();
  return BuiltProgram((std::string(value) + (name ? std::string("/") + name : "")).c_str());
}

TEST(Payload, InstallerCarriesTheProgramsAsBin228) {
  const std::wstring setupExe = Checked("TOV_CHECK_SETUP", nullptr, SetupExe);
  std::map<std::string, Entry> entries;
  ASSERT_TRUE(ReadZip(PayloadOf(setupExe), entries)) << "no readable BIN/228 in the installer";
  ASSERT_EQ(2u, entries.size());
  const std::pair<const char*, std::wstring> programs[] = {
      {"tovelin.exe", Checked("TOV_CHECK_PAYLOAD_DIR", "tovelin.exe", ProductExe)},
      {"UnInst.exe", Checked("TOV_CHECK_PAYLOAD_DIR", "UnInst.exe", UninstExe)}};
  for (const auto& [name, built] : programs) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(entries.count(name));
    const Entry& e = entries[name];
    EXPECT_EQ(8u, e.method) << "deflate";
    EXPECT_EQ(0u, e.madeBy >> 8) << "made on a FAT/Windows system: no Unix bits";
    EXPECT_EQ(0x20ul, e.externalAttributes) << "archive, as a Windows tool writes it";
    // Packed at build time, not at some fixed date.
    EXPECT_GE((e.dosDate >> 9) + 1980, 2024u);
    Bytes expected = ReadWholeFile(built);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(e.data == expected) << "not the program of the build";
  }
}

// The DLLs a program imports (lower case) and its manifest, read from the
// file mapped as an image.
struct ImageFacts {
  bool read = false;
  std::vector<std::string> imports;
  std::string manifest;
};

ImageFacts ReadImage(const std::wstring& path) {
  ImageFacts facts;
  HMODULE h = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!h) return facts;
  auto* base = reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(h) & ~ULONG_PTR(3));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress) {
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name; ++d) {
      std::string name = reinterpret_cast<const char*>(base + d->Name);
      for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      facts.imports.push_back(name);
    }
  }
  if (HRSRC res = FindResourceW(h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)))
    facts.manifest.assign(static_cast<const char*>(LockResource(LoadResource(h, res))),
                          SizeofResource(h, res));
  FreeLibrary(h);
  facts.read = true;
  return facts;
}

// Every program imports only DLLs that Windows takes from the system folder
// whatever lies beside the program: its known DLLs (as Windows 10 lists them
// under Session Manager\KnownDLLs), and comctl32 where the manifest asks
// for Common-Controls 6, which then comes from the side-by-side store. Any
// other DLL would be looked for in the program's folder first, which the
// user (or anything the user runs) can write: a Downloads folder for the
// installer, the install folder and %TEMP% for the others. The installed
// programs are checked as the installer carries them.
TEST(Payload, ProgramsImportKnownDllsOnly) {
  const char* known[] = {
      "advapi32.dll", "clbcatq.dll",  "combase.dll",  "comdlg32.dll", "coml2.dll",
      "difxapi.dll",  "gdi32.dll",    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",
      "kernel32.dll", "msctf.dll",    "msvcrt.dll",   "normaliz.dll", "nsi.dll",
      "ole32.dll",    "oleaut32.dll", "psapi.dll",    "rpcrt4.dll",   "sechost.dll",
      "setupapi.dll", "shcore.dll",   "shell32.dll",  "shlwapi.dll",  "user32.dll",
      "wldap32.dll",  "ws2_32.dll"};
  const std::wstring setupExe = Checked("TOV_CHECK_SETUP", nullptr, SetupExe);
  std::map<std::string, Entry> entries;
  ASSERT_TRUE(ReadZip(PayloadOf(setupExe), entries));

  std::vector<std::pair<std::string, std::wstring>> programs = {{"TovelinSetup.exe", setupExe}};
  wchar_t temp[MAX_PATH];
  ASSERT_TRUE(GetTempPathW(MAX_PATH, temp));
  // Programs given with TOV_PAYLOAD_DIR are a product team's own, not ours.
  const char* given = getenv("TOV_CHECK_PAYLOAD_DIR");
  std::vector<const char*> payload;
  if (!given || !*given) payload = {"tovelin.exe", "UnInst.exe"};
  for (const char* name : payload) {
    ASSERT_TRUE(entries.count(name));
    std::wstring out = std::wstring(temp) + L"tovimports-" + std::wstring(name, name + strlen(name));
    HANDLE h = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, entries[name].data.data(), static_cast<DWORD>(entries[name].data.size()), &n,
              nullptr);
    CloseHandle(h);
    programs.push_back({name, out});
  }
  for (const auto& [name, path] : programs) {
    SCOPED_TRACE(name);
    ImageFacts facts = ReadImage(path);
    ASSERT_TRUE(facts.read);
    EXPECT_FALSE(facts.imports.empty());
    bool commonControls6 =
        facts.manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos &&
        facts.manifest.find("version=\"6.0.0.0\"") != std::string::npos;
    for (const std::string& dll : facts.imports) {
      bool ok = dll == "comctl32.dll" && commonControls6;
      for (const char* k : known) ok = ok || dll == k;
      EXPECT_TRUE(ok) << "imports " << dll;
    }
    if (path != setupExe) DeleteFileW(path.c_str());
  }
}

}  // namespace

namespace {

// The uninstaller writes under HKEY_LOCAL_MACHINE and the all-users folders,
// as the installer does: its manifest asks for administrator rights. The
// product runs with the rights of whoever starts it.
TEST(Payload, ManifestsAskForTheRightRights) {
  const std::pair<std::wstring, const char*> programs[] = {
      {UninstExe(), "level=\"requireAdministrator\""}, {ProductExe(), "level=\"asInvoker\""}};
  for (const auto& [exe, level] : programs) {
    SCOPED_TRACE(std::string(exe.begin(), exe.end()));
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(module);
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(res) << "no manifest";
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, res)));
    std::string manifest(text, SizeofResource(module, res));
    FreeLibrary(module);
    EXPECT_NE(std::string::npos, manifest.find(level)) << manifest;
  }
}

}  // namespace
