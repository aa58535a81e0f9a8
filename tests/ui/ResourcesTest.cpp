// The installer's own resources as the program reads them: the dialog
// template, the icon group and the skin images, from the built executable.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "resource.h"

namespace {

// Each find_last_of cuts at the last separator of either kind, dropping the file name, then ui,
// then tests.
std::wstring InstallerPath() {
  // build/tests/ui/<this>.exe -> build/app/TovelinSetup.exe
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring p = self;
  for (int i = 0; i < 3; ++i) p = p.substr(0, p.find_last_of(L"\\/"));
  return p + L"\\app\\TovelinSetup.exe";
}

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as a data file, so its resources can be read without running any of its code; the
    // ASSERT skips the test when the file is missing.
    m = LoadLibraryExW(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(m) << "cannot open the installer";
  }
  void TearDown() override {
    if (m) FreeLibrary(m);
  }
  // With lang, FindResourceExW picks that language's copy (type before name, the reverse of
  // FindResourceW). Returns null when nothing is found, and fills *size only when it is asked for.
  const BYTE* Data(const wchar_t* type, int id, DWORD* size = nullptr, WORD lang = 0) {
    HRSRC r = lang ? FindResourceExW(m, type, MAKEINTRESOURCEW(id), lang)
                   : FindResourceW(m, MAKEINTRESOURCEW(id), type);
    if (!r) return nullptr;
    if (size) *size = SizeofResource(m, r);
    return static_cast<const BYTE*>(LockResource(LoadResource(m, r)));
  }
  HMODULE m = nullptr;
};

template <class T>
T Read(const BYTE*& p) {
  T v;
  // memcpy because resource bytes need not be aligned for T; p moves past the value.
  memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}
// Reads UTF-16 units up to the terminating 0 and consumes it.
std::wstring ReadSz(const BYTE*& p) {
  std::wstring s;
  for (wchar_t c; (c = Read<wchar_t>(p)) != 0;) s += c;
  return s;
}
// Alignment counts from the start of the template, where each DLGITEMTEMPLATEEX must begin on a
// 4-byte boundary.
void Align4(const BYTE*& p, const BYTE* base) {
  while ((p - base) % 4) ++p;
}

// Walks DLGTEMPLATEEX field by field, so any field added to the dialog resource shifts every read
// after it.
TEST_F(Resources, DialogTemplateHasNoCaptionAndTwoEmptyButtons) {
  const BYTE* base =
      Data(RT_DIALOG, IDD_NEWINSTALL, nullptr, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
  ASSERT_TRUE(base) << "template 201 in Chinese (PRC)";
  const BYTE* p = base;
  EXPECT_EQ(Read<WORD>(p), 1);       // dlgVer
  EXPECT_EQ(Read<WORD>(p), 0xFFFF);  // extended template
  Read<DWORD>(p);                    // helpID
  EXPECT_EQ(Read<DWORD>(p), 0u);     // exStyle
  EXPECT_EQ(Read<DWORD>(p), 0x80880840u) << "WS_POPUP|WS_BORDER|WS_SYSMENU|DS_CENTER|DS_SETFONT";
  EXPECT_EQ(Read<WORD>(p), 2);  // controls
  EXPECT_EQ(Read<short>(p), 0);
  EXPECT_EQ(Read<short>(p), 0);
  // Width and height in dialog units.
  EXPECT_EQ(Read<short>(p), 314);
  EXPECT_EQ(Read<short>(p), 221);
  EXPECT_EQ(Read<WORD>(p), 0);  // no menu
  EXPECT_EQ(Read<WORD>(p), 0);  // no class
  EXPECT_EQ(ReadSz(p), L"");    // no title
  // Point size of the font.
  EXPECT_EQ(Read<WORD>(p), 10);
  EXPECT_EQ(Read<WORD>(p), 0);   // weight
  EXPECT_EQ(Read<BYTE>(p), 0);   // italic
  EXPECT_EQ(Read<BYTE>(p), 0);   // charset
  EXPECT_EQ(ReadSz(p), L"宋体");
  struct {
    DWORD id;
    short x, y;
  } want[] = {{IDC_BTN_INSTALL, 115, 138}, {IDC_BTN_CLOSE, 185, 142}};
  for (auto& w : want) {
    Align4(p, base);
    Read<DWORD>(p);  // helpID
    EXPECT_EQ(Read<DWORD>(p), 0u);
    EXPECT_EQ(Read<DWORD>(p), 0x50010000u) << "WS_CHILD|WS_VISIBLE|WS_TABSTOP|BS_PUSHBUTTON";
    EXPECT_EQ(Read<short>(p), w.x);
    EXPECT_EQ(Read<short>(p), w.y);
    EXPECT_EQ(Read<short>(p), 50);
    EXPECT_EQ(Read<short>(p), 14);
    EXPECT_EQ(Read<DWORD>(p), w.id);
    // 0xFFFF means an ordinal class follows, and 0x0080 is the predefined button class.
    EXPECT_EQ(Read<WORD>(p), 0xFFFF);
    EXPECT_EQ(Read<WORD>(p), 0x0080) << "button class";
    EXPECT_EQ(ReadSz(p), L"") << "empty text";
    EXPECT_EQ(Read<WORD>(p), 0);  // no creation data
  }
}

TEST_F(Resources, IconGroupHoldsTheShellsSizes) {
  const BYTE* p = Data(RT_GROUP_ICON, IDI_INSTALLER);
  ASSERT_TRUE(p);
  // Skips the reserved and type words of the group header; the count follows.
  p += 4;
  ASSERT_EQ(Read<WORD>(p), 5);
  struct {
    int size, bpp;
  } want[] = {{128, 32}, {48, 32}, {32, 32}, {24, 32}, {16, 32}};
  // Each group entry is 14 bytes: width, height, colour count and reserved (1 byte each), planes,
  // bit count, byte count (4) and id.
  for (auto& w : want) {
    int cx = Read<BYTE>(p);
    p += 3;
    p += 2;  // planes
    int bpp = Read<WORD>(p);
    p += 4 + 2;  // bytes, id
    // A width byte of 0 stands for 256.
    EXPECT_EQ(cx ? cx : 256, w.size);
    EXPECT_EQ(bpp, w.bpp);
  }
}

// Reads IHDR in place: 8 signature bytes, length, "IHDR", then width at 16, height at 20, depth at
// 24 and colour type at 25. The button strips hold four frames side by side, so 488 is 4 x 122.
TEST_F(Resources, SkinImagesArePngsOfTheirSizes) {
  // Each stored in the PNG kind that holds its pixels in the fewest bytes:
  // a palette with alpha (3), or grey with alpha (4) for the white buttons.
  struct {
    int id, cx, cy, kind;
  } want[] = {{IDR_SKIN_BACKGROUND, 509, 260, 3},      {IDR_SKIN_INSTALL, 488, 37, 4},
              {IDR_SKIN_CLOSE, 104, 22, 3},            {IDR_SKIN_BACKGROUND_150, 764, 390, 3},
              {IDR_SKIN_INSTALL_150, 4 * 183, 56, 4},  {IDR_SKIN_CLOSE_150, 4 * 39, 33, 3},
              {IDR_SKIN_BACKGROUND_200, 1018, 520, 3}, {IDR_SKIN_INSTALL_200, 4 * 244, 74, 4},
              {IDR_SKIN_CLOSE_200, 4 * 52, 44, 3}};
  for (auto& w : want) {
    DWORD size = 0;
    const BYTE* p = Data(L"PNG", w.id, &size);
    ASSERT_TRUE(p) << w.id;
    // Size above 26 puts the colour type byte inside the resource.
    ASSERT_GT(size, 26u);
    ASSERT_EQ(memcmp(p, "\x89PNG\r\n\x1a\n", 8), 0);
    auto be32 = [](const BYTE* q) { return (q[0] << 24) | (q[1] << 16) | (q[2] << 8) | q[3]; };
    EXPECT_EQ(be32(p + 16), w.cx) << w.id;
    EXPECT_EQ(be32(p + 20), w.cy) << w.id;
    EXPECT_EQ(p[24], 8) << "8 bits per channel (or palette index)";
    EXPECT_EQ(p[25], w.kind) << w.id;
  }
}

TEST_F(Resources, ManifestAsksForPerMonitorAwarenessAndSystemBefore) {
  // What Windows 10 1703 and later read (dpiAwareness, first value they
  // know), and what the systems before read (dpiAware).
  DWORD size = 0;
  // Type 24 is RT_MANIFEST; id 1 is the manifest the loader applies to the process.
  const BYTE* p = Data(MAKEINTRESOURCEW(24), 1, &size);
  ASSERT_TRUE(p);
  // A plain substring search, so spacing, namespace and value order must match exactly.
  std::string xml(reinterpret_cast<const char*>(p), size);
  EXPECT_NE(xml.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                     "PerMonitorV2, System</dpiAwareness>"),
            std::string::npos);
  EXPECT_NE(xml.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
                     "true</dpiAware>"),
            std::string::npos);
}

}  // namespace
