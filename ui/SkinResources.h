#pragma once
// The installer window's fonts and pictures: one holder per process, made
// on first use and never destroyed. Pictures come from the program's own
// PNG resources and are decoded on first request. UI thread only.
#include <windows.h>
#include <commctrl.h>

namespace tov {

// True when the Windows fonts folder holds msyh.ttf.
bool HasMsyhFont();

class CSkinResources {
 public:
  static CSkinResources& GetInstance();

  // Makes the dialog's and the install button's fonts (once, at start-up).
  void CreateFonts();

  // Decodes PNG resource `id` of the program's module anew; the caller owns
  // the bitmap (premultiplied alpha). Null on failure.
  HBITMAP LoadPng(WORD id);

  // The window's face (509 x 260), kept for the process's life. A failed
  // load is tried again on the next call.
  HBITMAP GetBackground();

  // Four-image lists (122 x 37 and 26 x 22). Made on the first call and
  // then handed out again; the button they are given to destroys them.
  HIMAGELIST GetInstallButtonImages();
  HIMAGELIST GetCloseButtonImages();

  HFONT m_hDialogFont = nullptr;
  HFONT m_hButtonFont = nullptr;
  HBITMAP m_hBackground = nullptr;
  HIMAGELIST m_hInstallImages = nullptr;
  HIMAGELIST m_hCloseImages = nullptr;

 private:
  CSkinResources() = default;
  HIMAGELIST MakeImageList(HIMAGELIST& field, WORD id, int cx, int cy);
};

// Whether this system's image lists premultiply 32-bit images by their
// alpha when drawing them (they then expect straight alpha). Measured once
// by drawing one pixel.
bool ImageListPremultipliesOnDraw();

// Turns a 32-bit premultiplied bitmap into straight alpha, in place.
bool UnpremultiplyBitmap(HBITMAP bitmap);

}  // namespace tov
