// The installer carries the two built programs as its payload: resource
// "BIN" 228, a ZIP archive as a Windows tool makes it.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Unzip.h"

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

// Raw deflate data of `data` at zlib's highest level.
size_t ZlibLevel9Size(const Bytes& data) {
  z_stream zs = {};
  if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  Bytes out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<unsigned char*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  return rc == Z_STREAM_END ? zs.total_out : 0;
}

// The payload packer's deflate data is read back by the programs' own ZIP
// reader byte for byte, and on these real programs it is smaller than
// zlib's best.
TEST(Payload, PackedSmallerThanZlibAndUnpackedByTheReader) {
  const std::wstring setupExe = Checked("TOV_CHECK_SETUP", nullptr, SetupExe);
  Bytes zip = PayloadOf(setupExe);
  ASSERT_FALSE(zip.empty());
  wchar_t temp[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
  const std::wstring root = Join(temp, L"tov-packed-" + std::to_wstring(GetCurrentProcessId()));
  const std::wstring zipPath = root + L".zip", out = root + L"-out";
  HANDLE h = CreateFileW(zipPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD put = 0;
  WriteFile(h, zip.data(), static_cast<DWORD>(zip.size()), &put, nullptr);
  CloseHandle(h);
  ASSERT_EQ(zip.size(), put);
  ASSERT_TRUE(UnzipToFolder(zipPath.c_str(), out.c_str()));

  std::map<std::string, Entry> entries;
  ASSERT_TRUE(ReadZip(zip, entries));
  size_t packed = 0, zlib = 0;
  for (const char* name : {"tovelin.exe", "UnInst.exe"}) {
    SCOPED_TRACE(name);
    std::wstring wide(name, name + strlen(name));
    Bytes expected = ReadWholeFile(Checked("TOV_CHECK_PAYLOAD_DIR", name,
                                           wide == L"UnInst.exe" ? UninstExe : ProductExe));
    Bytes unpacked = ReadWholeFile(Join(out, wide));
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(unpacked == expected) << "the reader's output differs from the program";
    // The entry's compressed size, from its central header.
    for (size_t pos = 0; pos + 46 <= zip.size(); ++pos) {
      if (Get32(&zip[pos]) != 0x02014b50 || Get16(&zip[pos + 28]) != strlen(name) ||
          memcmp(&zip[pos + 46], name, strlen(name)) != 0)
        continue;
      packed += Get32(&zip[pos + 20]);
      break;
    }
    zlib += ZlibLevel9Size(expected);
  }
  for (const wchar_t* f : {L"tovelin.exe", L"UnInst.exe"}) {
    std::wstring p = Join(out, f);
    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);  // unpacked read-only
    DeleteFileW(p.c_str());
  }
  RemoveDirectoryW(out.c_str());
  DeleteFileW(zipPath.c_str());
  EXPECT_GT(zlib, 0u);
  EXPECT_GT(packed, 0u);
  EXPECT_LT(packed, zlib) << "the payload is no smaller than zlib's level 9 would make it";
}

// What the tests below read of a program, from its file mapped as an image
// (sections at their addresses, nothing relocated): the DLLs it imports
// (lower case), its manifest, its header's DLL characteristics, and how
// often its code saves and checks a stack guard.
struct ImageFacts {
  bool read = false;
  std::vector<std::string> imports;
  std::string manifest;
  WORD dllCharacteristics = 0;
  int guardSaves = 0, guardChecks = 0;
};

// The stack protector's code as 32-bit GCC makes it: on entry the guard (a
// variable in writable data) is loaded into a register, saved in the frame
// and the register cleared (mov reg,[guard]; mov [frame],reg; xor reg,reg);
// before the return the saved value is compared by subtracting the guard
// (sub reg,[guard]). Counts both for the one variable most entries save.
void CountGuardCode(const BYTE* base, const IMAGE_NT_HEADERS32* nt, ImageFacts& facts) {
  const DWORD imageBase = nt->OptionalHeader.ImageBase;
  const IMAGE_SECTION_HEADER* first = IMAGE_FIRST_SECTION(nt);
  const IMAGE_SECTION_HEADER* last = first + nt->FileHeader.NumberOfSections;
  auto writableData = [&](DWORD va) {
    for (const IMAGE_SECTION_HEADER* h = first; h != last; ++h) {
      DWORD rva = va - imageBase;
      if (rva >= h->VirtualAddress && rva < h->VirtualAddress + h->Misc.VirtualSize)
        return (h->Characteristics & IMAGE_SCN_MEM_WRITE) &&
               !(h->Characteristics & IMAGE_SCN_MEM_EXECUTE);
    }
    return false;
  };
  auto at32 = [](const BYTE* p) {
    return DWORD(p[0] | p[1] << 8 | p[2] << 16 | DWORD(p[3]) << 24);
  };
  std::map<DWORD, int> saves, checks;
  for (const IMAGE_SECTION_HEADER* h = first; h != last; ++h) {
    if (!(h->Characteristics & IMAGE_SCN_MEM_EXECUTE)) continue;
    const BYTE* code = base + h->VirtualAddress;
    const DWORD size = std::min(h->Misc.VirtualSize, h->SizeOfRawData);
    for (DWORD i = 0; i + 6 <= size; ++i) {
      const BYTE* p = code + i;
      // [disp32] operands: modrm 00 reg 101.
      bool memOperand = (p[1] & 0xC7) == 0x05;
      if (p[0] == 0x2B && memOperand && writableData(at32(p + 2))) ++checks[at32(p + 2)];
      int reg = -1, length = 0;
      if (p[0] == 0xA1) reg = 0, length = 5;
      else if (p[0] == 0x8B && memOperand) reg = (p[1] >> 3) & 7, length = 6;
      if (reg < 0 || i + length + 9 > size || !writableData(at32(p + length - 4))) continue;
      // mov [ebp/esp+disp],reg, then xor reg,reg.
      const BYTE* store = p + length;
      int mod = store[1] >> 6, rm = store[1] & 7;
      if (store[0] != 0x89 || ((store[1] >> 3) & 7) != reg || mod == 0 || mod == 3) continue;
      const BYTE* clear = store + 2 + (rm == 4) + (mod == 1 ? 1 : 4);
      if ((clear[0] == 0x31 || clear[0] == 0x33) && clear[1] == (0xC0 | reg << 3 | reg))
        ++saves[at32(p + length - 4)];
    }
  }
  for (const auto& [guard, count] : saves)
    if (count > facts.guardSaves) facts.guardSaves = count, facts.guardChecks = checks[guard];
}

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
  facts.dllCharacteristics = nt->OptionalHeader.DllCharacteristics;
  CountGuardCode(base, nt, facts);
  FreeLibrary(h);
  facts.read = true;
  return facts;
}

// The three programs as shipped: the installer, and the product and the
// uninstaller as the installer carries them, written out to %TEMP% for the
// loader (removed again by the destructor). Programs given with
// TOV_PAYLOAD_DIR are a product team's own, not ours: then only the
// installer.
class CShippedPrograms {
 public:
  CShippedPrograms() {
    setupExe_ = Checked("TOV_CHECK_SETUP", nullptr, SetupExe);
    programs_.push_back({"TovelinSetup.exe", setupExe_});
    std::map<std::string, Entry> entries;
    if (!ReadZip(PayloadOf(setupExe_), entries)) return;
    const char* given = getenv("TOV_CHECK_PAYLOAD_DIR");
    if (given && *given) {
      complete_ = true;
      return;
    }
    wchar_t temp[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, temp)) return;
    for (const char* name : {"tovelin.exe", "UnInst.exe"}) {
      if (!entries.count(name)) return;
      std::wstring out =
          std::wstring(temp) + L"tovshipped-" + std::wstring(name, name + strlen(name));
      HANDLE h = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return;
      DWORD n = 0;
      BOOL written = WriteFile(h, entries[name].data.data(),
                               static_cast<DWORD>(entries[name].data.size()), &n, nullptr);
      CloseHandle(h);
      programs_.push_back({name, out});
      if (!written || n != entries[name].data.size()) return;
    }
    complete_ = true;
  }
  ~CShippedPrograms() {
    for (const auto& program : programs_)
      if (program.second != setupExe_) DeleteFileW(program.second.c_str());
  }
  // False when the payload could not be read or written out.
  bool Complete() const { return complete_; }
  // Name -> Windows path.
  const std::vector<std::pair<std::string, std::wstring>>& Programs() const { return programs_; }

 private:
  std::wstring setupExe_;
  std::vector<std::pair<std::string, std::wstring>> programs_;
  bool complete_ = false;
};

// Reads each shipped program and hands its facts to `check`, traced with
// its name.
template <class Check>
void CheckShippedPrograms(Check check) {
  CShippedPrograms shipped;
  ASSERT_TRUE(shipped.Complete());
  for (const auto& [name, path] : shipped.Programs()) {
    SCOPED_TRACE(name);
    ImageFacts facts = ReadImage(path);
    ASSERT_TRUE(facts.read);
    check(facts);
  }
}

// Every program imports only DLLs that Windows takes from the system folder
// whatever lies beside the program: its known DLLs (as Windows 10 lists them
// under Session Manager\KnownDLLs), and comctl32 where the manifest asks
// for Common-Controls 6, which then comes from the side-by-side store. Any
// other DLL would be looked for in the program's folder first, which the
// user (or anything the user runs) can write: a Downloads folder for the
// installer, the install folder and %TEMP% for the others. (The DLLs the
// installer delay-loads, which the import table does not list, are known
// DLLs too, and load under the search restricted to the system folder.)
TEST(Payload, ProgramsImportKnownDllsOnly) {
  const char* known[] = {
      "advapi32.dll", "clbcatq.dll",  "combase.dll",  "comdlg32.dll", "coml2.dll",
      "difxapi.dll",  "gdi32.dll",    "gdiplus.dll",  "imagehlp.dll", "imm32.dll",
      "kernel32.dll", "msctf.dll",    "msvcrt.dll",   "normaliz.dll", "nsi.dll",
      "ole32.dll",    "oleaut32.dll", "psapi.dll",    "rpcrt4.dll",   "sechost.dll",
      "setupapi.dll", "shcore.dll",   "shell32.dll",  "shlwapi.dll",  "user32.dll",
      "wldap32.dll",  "ws2_32.dll"};
  CheckShippedPrograms([&](const ImageFacts& facts) {
    EXPECT_FALSE(facts.imports.empty());
    bool commonControls6 =
        facts.manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos &&
        facts.manifest.find("version=\"6.0.0.0\"") != std::string::npos;
    for (const std::string& dll : facts.imports) {
      bool ok = dll == "comctl32.dll" && commonControls6;
      for (const char* k : known) ok = ok || dll == k;
      EXPECT_TRUE(ok) << "imports " << dll;
    }
  });
}

// The installer's window needs only kernel32, user32, gdi32 and comctl32.
// The shell, COM and the shell's helpers, with what they pull in, are
// delay-loaded (app/DelayLoad.cmake) and load once the window is up
// (app_start_order shows when, app_planted_dll from where). A call into one
// of them that app/delayload/<dll>.def does not name binds to the regular
// import library instead, and the DLL shows up here.
TEST(Payload, InstallerImportsTheShellOnDemand) {
  ImageFacts facts = ReadImage(SetupExe());
  ASSERT_TRUE(facts.read);
  for (const char* dll : {"shell32.dll", "shlwapi.dll", "shcore.dll", "ole32.dll", "combase.dll",
                          "rpcrt4.dll", "oleaut32.dll"}) {
    EXPECT_EQ(facts.imports.end(), std::find(facts.imports.begin(), facts.imports.end(), dll))
        << "imports " << dll << " before its window: list the function in app/delayload";
  }
  // The common controls load once the skin's decoding runs (app/main.cpp).
  EXPECT_EQ(facts.imports.end(),
            std::find(facts.imports.begin(), facts.imports.end(), "comctl32.dll"))
      << "imports comctl32.dll at start: list the function in app/delayload";
}

// Every program declares what Windows and its binary analysers look for:
// the systems it was written for (else Windows applies Vista-era
// compatibility behaviour), a randomisable base and no-execute data, that it
// is terminal-server aware (else a Remote Desktop host redirects its registry
// and INI writes), that it registers no structured exception handler (a
// 32-bit image without a SafeSEH table must say so), and that its functions
// check a stack guard.
TEST(Payload, ProgramsDeclareWhatWindowsExpects) {
  const char* supportedOs[] = {
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
  };
  const std::pair<WORD, const char*> flags[] = {
      {IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, "DYNAMIC_BASE"},
      {IMAGE_DLLCHARACTERISTICS_NX_COMPAT, "NX_COMPAT"},
      {IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, "TERMINAL_SERVER_AWARE"},
      {IMAGE_DLLCHARACTERISTICS_NO_SEH, "NO_SEH"},
  };
  CheckShippedPrograms([&](const ImageFacts& facts) {
    for (const char* id : supportedOs)
      EXPECT_NE(std::string::npos, facts.manifest.find(std::string("<supportedOS Id=\"") + id))
          << "no supportedOS " << id;
    for (const auto& [flag, what] : flags)
      EXPECT_TRUE(facts.dllCharacteristics & flag) << "header lacks " << what;
    EXPECT_GT(facts.guardSaves, 0) << "no function saves a stack guard";
    EXPECT_GT(facts.guardChecks, 0) << "no function checks a stack guard";
  });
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
