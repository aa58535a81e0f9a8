// The skin against the real images: PNG decoding into premultiplied
// bitmaps, the button image lists and what they draw, and the fonts; the
// same at other scales, and the reduction of art between scales.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>

#include "AppModule.h"
#include "GdiplusLoader.h"
#include "SkinResources.h"
#include "SkinScale.h"
#include "TestSurface.h"
#include "resource.h"

using namespace tov;
using namespace tovtest;

namespace {


// A bitmap's pixels as top-down 32-bit BGRA.
std::basic_string<DWORD> Pixels(HBITMAP bmp, int& cx, int& cy) {
  BITMAP bm = {};
  GetObjectW(bmp, sizeof bm, &bm);
  cx = bm.bmWidth;
  cy = bm.bmHeight;
  std::basic_string<DWORD> px(cx * cy, 0);
  BITMAPINFO bi = {};
  // A negative height asks GetDIBits for rows top-down, so pixel (x, y) is px[y * cx + x] whatever
  // the bitmap's own layout.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, bmp, 0, cy, &px[0], &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return px;
}


class Skin : public ::testing::Test {
 protected:
  // Resources are then read from the test executable itself; GDI+ is started once, before any test
  // in the suite.
  static void SetUpTestSuite() {
    g_appModule.Init(GetModuleHandleW(nullptr));
    StartGdiplus();
  }
};

TEST_F(Skin, DecodesPngIntoPremultipliedBitmaps) {
  CBitmap bg = LoadResourceBitmap(GetModuleHandleW(nullptr), IDR_SKIN_BACKGROUND, L"PNG");
  ASSERT_TRUE(bg);
  int cx, cy;
  auto px = Pixels(bg.Get(), cx, cy);
  EXPECT_EQ(cx, 509);
  EXPECT_EQ(cy, 260);
  // (20, 240) lies in the dialog's blue field.
  Pixel field = Split(px[240 * cx + 20]);
  EXPECT_EQ(field.r, 91);
  EXPECT_EQ(field.g, 111);
  EXPECT_EQ(field.b, 210);
  EXPECT_EQ(field.a, 255);
  EXPECT_EQ(px[0], 0u) << "a fully transparent pixel is all zero";
  // The frame's partly transparent corner pixels carry colours multiplied
  // by their alpha.
  int partial = 0;
  // Along the first eight pixels of the top row, each partly transparent one must equal the frame
  // colour 65, 93 scaled by a/255: at alpha 128, red is about 32.6.
  for (int x = 0; x < 8; ++x) {
    Pixel p = Split(px[x]);
    if (p.a == 0 || p.a == 255) continue;
    ++partial;
    EXPECT_NEAR(p.r, 65 * p.a / 255.0, 1.0) << "x " << x;
    EXPECT_NEAR(p.b, 93 * p.a / 255.0, 1.0) << "x " << x;
  }
  EXPECT_GT(partial, 0);

  // An unknown id and a wrong resource type both give an empty bitmap.
  EXPECT_FALSE(LoadResourceBitmap(GetModuleHandleW(nullptr), 4242, L"PNG"));
  EXPECT_FALSE(LoadResourceBitmap(GetModuleHandleW(nullptr), IDR_SKIN_BACKGROUND, L"BIN"));
}

TEST_F(Skin, ButtonImagesDrawAsTheirAlphaSays) {
  CSkinResources& skin = CSkinResources::GetInstance();
  CImageList installList = skin.GetInstallButtonImages();
  HIMAGELIST install = installList.Get();
  ASSERT_TRUE(install);
  {
    // Each call gives its caller a list of its own.
    CImageList again = skin.GetInstallButtonImages();
    EXPECT_TRUE(again && again.Get() != install);
  }
  EXPECT_EQ(ImageList_GetImageCount(install), 4);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(install, &cx, &cy);
  // 122 is a quarter of the 488-pixel strip, and close's 26 a quarter of 104.
  EXPECT_EQ(cx, 122);
  EXPECT_EQ(cy, 37);
  CImageList closeList = skin.GetCloseButtonImages();
  HIMAGELIST close = closeList.Get();
  ASSERT_TRUE(close);
  EXPECT_EQ(ImageList_GetImageCount(close), 4);
  ImageList_GetIconSize(close, &cx, &cy);
  EXPECT_EQ(cx, 26);
  EXPECT_EQ(cy, 22);

  // Over the dialog's blue: a white pixel of alpha 38 moves the colour 38/255
  // of the way towards white, whatever the image list does internally.
  const int R = 91, G = 111, B = 210;
  struct Case {
    HIMAGELIST list;
    int image, x, y;
    int r, g, b;
    const char* what;
  } cases[] = {
      {install, 0, 4, 18, OverWhite(R, 38), OverWhite(G, 38), OverWhite(B, 38), "normal fill 38"},
      {install, 0, 0, 18, OverWhite(R, 89), OverWhite(G, 89), OverWhite(B, 89), "normal border 89"},
      {install, 1, 4, 18, OverWhite(R, 70), OverWhite(G, 70), OverWhite(B, 70), "hot fill 70"},
      {install, 2, 0, 18, OverWhite(R, 38), OverWhite(G, 38), OverWhite(B, 38), "pressed: no border"},
      {close, 0, 2, 2, R, G, B, "close: transparent background"},
      {close, 0, 12, 10, 223, 223, 223, "close: grey cross"},
      {close, 1, 12, 10, 255, 255, 255, "close hot: white cross"},
      {close, 2, 2, 2, 255, 87, 87, "close pressed: light red"},
      {close, 3, 2, 2, 255, 0, 0, "close frame 3: red"},
  };
  for (const Case& c : cases) {
    // A fresh blue surface for each case; the image is drawn at the origin and one pixel is read,
    // with 1 of slack for rounding.
    CSurface s(130, 40, RGB(R, G, B));
    ImageList_Draw(c.list, c.image, s.Dc(), 0, 0, ILD_NORMAL);
    Pixel p = s.At(c.x, c.y);
    EXPECT_NEAR(p.r, c.r, 1) << c.what;
    EXPECT_NEAR(p.g, c.g, 1) << c.what;
    EXPECT_NEAR(p.b, c.b, 1) << c.what;
  }
  // Only recorded for the report; the pixel checks above hold either way.
  RecordProperty("image_list_premultiplies_on_draw", ImageListPremultipliesOnDraw() ? 1 : 0);
}

// A 32-bit top-down DIB section holding `px` (BGRA values).
HBITMAP MakeBitmap(int cx, int cy, const DWORD* px) {
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Copies only when creation succeeded; px must hold cx * cy values, top row first.
  if (b) memcpy(bits, px, cx * cy * 4);
  return b;
}

TEST_F(Skin, ReductionAveragesTheAreaEachPixelCovers) {
  // Two frames of 3 x 2 pixels, each to 2 x 1. A new pixel covers one and a
  // half source columns and both rows; the second frame is one colour and
  // takes nothing of the first.
  const DWORD white = 0xFFFFFFFF, clear = 0, dim = 0x1E1E1E1E, grey = 0xFF3C3C3C;
  const DWORD src[] = {white, clear, dim, grey, grey, grey,  //
                       white, clear, dim, grey, grey, grey};
  HBITMAP strip = MakeBitmap(6, 2, src);
  ASSERT_TRUE(strip);
  // A 6 x 2 strip of two frames, each reduced to 2 x 1, gives 4 x 1. Channels are averaged as
  // stored, premultiplied, alpha included, so white with half of clear gives 255 / 1.5 = 170 in
  // all four.
  CBitmap reduced = ResampleStrip(strip, 2, 2, 1);
  ASSERT_TRUE(reduced);
  int cx, cy;
  auto px = Pixels(reduced.Get(), cx, cy);
  ASSERT_EQ(cx, 4);
  ASSERT_EQ(cy, 1);
  EXPECT_EQ(px[0], 0xAAAAAAAAu) << "(white + half clear) / 1.5 = 170";
  EXPECT_EQ(px[1], 0x14141414u) << "(half clear + dim 30) / 1.5 = 20";
  EXPECT_EQ(px[2], grey);
  EXPECT_EQ(px[3], grey);
  // The column count must split evenly into frames, or nothing is made.
  EXPECT_FALSE(ResampleStrip(strip, 4, 2, 1)) << "6 columns are not 4 frames";
  DeleteObject(strip);
}

TEST_F(Skin, PicturesAndFontsAtEveryScale) {
  // The skin is shared across tests, so the DPI set here stays until the reset at the end.
  CSkinResources& skin = CSkinResources::GetInstance();
  const int R = 91, G = 111, B = 210;
  for (UINT dpi : {120u, 144u, 192u, 240u}) {
    SCOPED_TRACE(dpi);
    // MulDiv rounds to nearest: at 120 DPI, 509 becomes 636.25 and then 636.
    auto sc = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    skin.SetDpi(dpi);
    ASSERT_EQ(skin.GetDpi(), dpi);
    HBITMAP bg = skin.GetBackground();
    ASSERT_TRUE(bg);
    int cx, cy;
    auto px = Pixels(bg, cx, cy);
    EXPECT_EQ(cx, sc(509));
    EXPECT_EQ(cy, sc(260));
    Pixel field = Split(px[sc(240) * cx + sc(20)]);
    EXPECT_EQ(field.r, R);
    EXPECT_EQ(field.g, G);
    EXPECT_EQ(field.b, B);
    EXPECT_EQ(field.a, 255);
    EXPECT_EQ(px[0], 0u) << "the corner stays transparent";
    // The right edge of the middle row must be opaque frame colour at every scale.
    Pixel frame = Split(px[(cy / 2) * cx + cx - 1]);
    EXPECT_EQ(frame.r, 65);
    EXPECT_EQ(frame.a, 255);

    CImageList installList = skin.GetInstallButtonImages();
    CImageList closeList = skin.GetCloseButtonImages();
    HIMAGELIST install = installList.Get(), close = closeList.Get();
    ASSERT_TRUE(install && close);
    EXPECT_EQ(ImageList_GetImageCount(install), 4);
    ImageList_GetIconSize(install, &cx, &cy);
    EXPECT_EQ(cx, sc(122));
    EXPECT_EQ(cy, sc(37));
    ImageList_GetIconSize(close, &cx, &cy);
    EXPECT_EQ(cx, sc(26));
    EXPECT_EQ(cy, sc(22));
    struct Case {
      HIMAGELIST list;
      int image, x, y, r, g, b;
      const char* what;
    } cases[] = {
        {install, 0, sc(4), sc(18), OverWhite(R, 38), OverWhite(G, 38), OverWhite(B, 38), "normal fill"},
        {install, 0, 0, sc(18), OverWhite(R, 89), OverWhite(G, 89), OverWhite(B, 89), "normal border"},
        {install, 1, sc(4), sc(18), OverWhite(R, 70), OverWhite(G, 70), OverWhite(B, 70), "hot fill"},
        {install, 2, 0, sc(18), OverWhite(R, 38), OverWhite(G, 38), OverWhite(B, 38), "pressed: no border"},
        {close, 0, sc(2), sc(2), R, G, B, "close: transparent background"},
        {close, 2, sc(2), sc(2), 255, 87, 87, "close pressed: light red"},
    };
    for (const Case& c : cases) {
      CSurface s(sc(130), sc(40), RGB(R, G, B));
      ImageList_Draw(c.list, c.image, s.Dc(), 0, 0, ILD_NORMAL);
      Pixel p = s.At(c.x, c.y);
      EXPECT_NEAR(p.r, c.r, 1) << c.what;
      EXPECT_NEAR(p.g, c.g, 1) << c.what;
      EXPECT_NEAR(p.b, c.b, 1) << c.what;
    }
    // 1.25x is 1.5x art scaled by 5/6, so each new pixel covers 1.2 source columns. The second
    // covers columns 1.2 to 2.4: 0.8 of border (89) and 0.4 of fill (38).
    if (dpi == 120) {
      // Reduced from the 1.5x art, whose border is two pixels: the second
      // column is still mostly border (an enlarged 1x picture would have
      // only a quarter of its one-pixel border there).
      CSurface s(sc(130), sc(40), RGB(0, 0, 0));
      ImageList_Draw(install, 0, s.Dc(), 0, 0, ILD_NORMAL);
      // White premultiplied over black leaves alpha in each colour channel.
      int alpha = s.At(1, sc(18)).r;  // white at alpha a over black
      EXPECT_NEAR(alpha, (0.8 * 89 + 0.4 * 38) / 1.2, 2);
    }
    ImageList_Destroy(install);
    ImageList_Destroy(close);

    LOGFONTW lf = {};
    // Fonts are made again so they follow the DPI just set; the height depends on whether
    // HasMsyhFont finds the font.
    skin.CreateFonts();
    ASSERT_TRUE(GetObjectW(skin.m_hButtonFont.Get(), sizeof lf, &lf));
    EXPECT_EQ(lf.lfHeight, sc(HasMsyhFont() ? 20 : 16));
  }
  skin.SetDpi(96);
}

TEST_F(Skin, FontsFollowTheFontFile) {
  CSkinResources& skin = CSkinResources::GetInstance();
  wchar_t path[MAX_PATH];
  ExpandEnvironmentStringsW(L"%windir%\\fonts\\msyh.ttf", path, MAX_PATH);
  struct Font {
    const wchar_t* face;
    LONG height, weight;
  };
  struct Case {
    bool fontFile;
    Font dialog, button;
  } cases[] = {
      {false, {L"Tahoma", 13, 0}, {L"Tahoma", 16, 700}},
      {true, {L"微软雅黑", 17, 0}, {L"微软雅黑", 20, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontFile ? "with msyh.ttf" : "without msyh.ttf");
    // Deleted first so each case starts without the file; CREATE_NEW would fail if it were already
    // there.
    DeleteFileW(path);
    if (c.fontFile) {
      // An empty file is enough for HasMsyhFont, as the next check shows.
      CFileHandle f(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
      ASSERT_TRUE(f);
    }
    ASSERT_EQ(HasMsyhFont(), c.fontFile);
    skin.CreateFonts();
    // Heights are at 96 DPI: Tahoma is 13 and 16, the second bold (700); with the file present
    // they are 17 and 20 at default weight.
    const std::pair<HGDIOBJ, Font> made[] = {{skin.m_hDialogFont.Get(), c.dialog},
                                           {skin.m_hButtonFont.Get(), c.button}};
    for (const auto& m : made) {
      LOGFONTW lf = {};
      ASSERT_TRUE(GetObjectW(m.first, sizeof lf, &lf));
      EXPECT_STREQ(lf.lfFaceName, m.second.face);
      EXPECT_EQ(lf.lfHeight, m.second.height);
      EXPECT_EQ(lf.lfWeight, m.second.weight);
    }
  }
  DeleteFileW(path);
}

}  // namespace
