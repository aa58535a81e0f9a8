#include "SkinResources.h"

#include "AppModule.h"
#include "Dpi.h"
#include "FileRules.h"
#include "Handles.h"
#include "GdiplusLoader.h"
#include "SkinScale.h"
#include "resource.h"

namespace tov {

namespace {

constexpr const wchar_t* kPngType = L"PNG";
constexpr int kImagesPerStrip = 4;
constexpr int kFaceCx = 509, kFaceCy = 260;
constexpr int kInstallCx = 122, kInstallCy = 37;
constexpr int kCloseCx = 26, kCloseCy = 22;

// The scales the program carries art for, smallest first (res/make-skin.sh
// draws it), with the resource ids of the face, the install strip and the
// close strip. Other scales take the next larger art, reduced; above the
// largest, the largest is enlarged.
enum { kFace, kInstall, kClose };
struct ArtScale {
  UINT dpi;
  WORD id[3];
};
constexpr ArtScale kArt[] = {
    {96, {IDR_SKIN_BACKGROUND, IDR_SKIN_INSTALL, IDR_SKIN_CLOSE}},
    {144, {IDR_SKIN_BACKGROUND_150, IDR_SKIN_INSTALL_150, IDR_SKIN_CLOSE_150}},
    {192, {IDR_SKIN_BACKGROUND_200, IDR_SKIN_INSTALL_200, IDR_SKIN_CLOSE_200}},
};
constexpr int kArtCount = sizeof kArt / sizeof kArt[0];

struct FontRow {
  const wchar_t* face;
  int dialogHeight, dialogWeight;
  int buttonHeight, buttonWeight;
};
constexpr FontRow kWithMsyh = {L"微软雅黑", 17, 0, 20, 0};
constexpr FontRow kWithoutMsyh = {L"Tahoma", 13, 0, 16, FW_BOLD};

// The art drawn for `dpi`, or the next larger; above the largest, the largest.
const ArtScale& ArtFor(UINT dpi) {
  for (const ArtScale& a : kArt)
    if (a.dpi >= dpi) return a;
  return kArt[kArtCount - 1];
}

HFONT MakeFont(const wchar_t* face, int height, int weight) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

bool HasMsyhFont() {
  wchar_t path[MAX_PATH] = {};
  ExpandEnvironmentStringsW(L"%windir%\\fonts\\msyh.ttf", path, MAX_PATH);
  return PathExists(path);
}

CSkinResources& CSkinResources::GetInstance() {
  static CSkinResources* instance = new CSkinResources();  // never destroyed
  return *instance;
}

void CSkinResources::SetDpi(UINT dpi) {
  if (dpi == m_dpi || dpi == 0) return;
  m_dpi = dpi;
  m_hBackground.Reset();
  // Whoever still shows the old fonts is given the new ones before it draws
  // again (same thread).
  if (m_hDialogFont || m_hButtonFont) CreateFonts();
}

void CSkinResources::CreateFonts() {
  const FontRow& row = HasMsyhFont() ? kWithMsyh : kWithoutMsyh;
  m_hDialogFont.Reset(MakeFont(row.face, ScaleToDpi(row.dialogHeight, m_dpi), row.dialogWeight));
  m_hButtonFont.Reset(MakeFont(row.face, ScaleToDpi(row.buttonHeight, m_dpi), row.buttonWeight));
}

CBitmap CSkinResources::LoadPng(WORD id) {
  return LoadResourceBitmap(g_appModule.GetResourceInstance(), id, kPngType);
}

void CSkinResources::StartDecoding(HMODULE module) {
  m_decodeModule = module;
  m_decoder.Reset(CreateThread(nullptr, 0, DecodeThread, this, 0, nullptr));
  if (!m_decoder) StartGdiplus();
}

DWORD WINAPI CSkinResources::DecodeThread(void* self) {
  auto* skin = static_cast<CSkinResources*>(self);
  StartGdiplus();  // loads GDI+ and its codecs first: the display may come later
  const ArtScale& art = ArtFor(GetSystemDpi());
  for (int i = 0; i < 3; ++i) {
    skin->m_decodedIds[i] = art.id[i];
    skin->m_decoded[i] = LoadResourceBitmap(skin->m_decodeModule, art.id[i], kPngType);
  }
  return 0;
}

void CSkinResources::JoinDecoding() {
  if (!m_decoder) return;
  WaitForSingleObject(m_decoder.Get(), INFINITE);
  m_decoder.Reset();
}

CBitmap CSkinResources::LoadPicture(int picture, int frames, int cx, int cy) {
  JoinDecoding();
  const ArtScale* art = &ArtFor(m_dpi);
  CBitmap drawn;
  if (m_decoded[picture] && m_decodedIds[picture] == art->id[picture])
    drawn.Reset(m_decoded[picture].Release());
  else
    drawn = LoadPng(art->id[picture]);
  // Art of this very scale is used as it is (an image list cuts a strip by
  // its own width, as at 96 DPI).
  if (!drawn || art->dpi == m_dpi) return drawn;
  return ResampleStrip(drawn.Get(), frames, cx, cy);
}

HBITMAP CSkinResources::GetBackground() {
  if (!m_hBackground)
    m_hBackground = LoadPicture(kFace, 1, ScaleToDpi(kFaceCx, m_dpi), ScaleToDpi(kFaceCy, m_dpi));
  return m_hBackground.Get();
}

CImageList CSkinResources::GetInstallButtonImages() {
  return MakeImageList(kInstall, kInstallCx, kInstallCy);
}

CImageList CSkinResources::GetCloseButtonImages() {
  return MakeImageList(kClose, kCloseCx, kCloseCy);
}

CImageList CSkinResources::MakeImageList(int picture, int cx, int cy) {
  cx = ScaleToDpi(cx, m_dpi);
  cy = ScaleToDpi(cy, m_dpi);
  CImageList list(ImageList_Create(cx, cy, ILC_COLOR32, kImagesPerStrip, 0));
  if (!list) return list;
  CBitmap strip = LoadPicture(picture, kImagesPerStrip, cx, cy);
  if (strip) {
    // Our bitmaps are premultiplied. An image list that premultiplies again
    // when drawing would show every translucent pixel too dark, so it gets
    // the strip in straight alpha instead (see ImageListPremultipliesOnDraw).
    if (ImageListPremultipliesOnDraw()) UnpremultiplyBitmap(strip.Get());
    ImageList_Add(list.Get(), strip.Get(), nullptr);
  }
  ImageList_SetImageCount(list.Get(), kImagesPerStrip);
  return list;
}

bool ImageListPremultipliesOnDraw() {
  static int answer = -1;
  if (answer >= 0) return answer == 1;
  answer = 0;
  // One white pixel at alpha 128, premultiplied (128,128,128,128), drawn on
  // black: an image list that takes it as premultiplied shows 128, one that
  // multiplies by alpha again shows 64.
  CScreenDC screen(GetDC(nullptr));
  BITMAPINFO bi = TopDown32(1, 1);
  void* srcBits = nullptr;
  void* dstBits = nullptr;
  CBitmap src(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &srcBits, nullptr, 0));
  CBitmap dst(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &dstBits, nullptr, 0));
  CMemoryDC dc(CreateCompatibleDC(screen.Get()));
  screen.Reset();
  CImageList list(ImageList_Create(1, 1, ILC_COLOR32, 1, 0));
  if (src && dst && dc && list) {
    *static_cast<DWORD*>(srcBits) = 0x80808080;
    *static_cast<DWORD*>(dstBits) = 0;
    if (ImageList_Add(list.Get(), src.Get(), nullptr) == 0) {
      HGDIOBJ old = SelectObject(dc.Get(), dst.Get());
      ImageList_Draw(list.Get(), 0, dc.Get(), 0, 0, ILD_NORMAL);
      GdiFlush();
      SelectObject(dc.Get(), old);
      DWORD blue = *static_cast<DWORD*>(dstBits) & 0xFF;
      answer = blue < 96 ? 1 : 0;
    }
  }
  return answer == 1;
}

bool UnpremultiplyBitmap(HBITMAP bitmap) {
  BITMAP bm = {};
  if (!GetObjectW(bitmap, sizeof bm, &bm) || bm.bmBitsPixel != 32) return false;
  DWORD count = static_cast<DWORD>(bm.bmWidth) * static_cast<DWORD>(bm.bmHeight);
  CHeapBlock<BYTE> pixels(static_cast<size_t>(count) * 4);
  if (!pixels) return false;
  BYTE* px = pixels.Get();
  BITMAPINFO bi = TopDown32(bm.bmWidth, bm.bmHeight);
  CScreenDC screen(GetDC(nullptr));
  bool ok = GetDIBits(screen.Get(), bitmap, 0, bm.bmHeight, px, &bi, DIB_RGB_COLORS) == bm.bmHeight;
  if (ok) {
    for (DWORD i = 0; i < count; ++i) {
      BYTE* p = px + i * 4;
      unsigned a = p[3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) {
        unsigned v = (p[c] * 255u + a / 2) / a;
        p[c] = static_cast<BYTE>(v > 255 ? 255 : v);
      }
    }
    ok = SetDIBits(screen.Get(), bitmap, 0, bm.bmHeight, px, &bi, DIB_RGB_COLORS) == bm.bmHeight;
  }
  return ok;
}

}  // namespace tov
