#pragma once
// The installer window's fonts and pictures: one holder per process, made
// on first use and never destroyed. Pictures come from the program's own
// PNG resources and are decoded on first request. Everything is made for
// one DPI at a time (the window's): fonts and pictures in device pixels,
// each 96-DPI length scaled. UI thread only, but for the one decoding
// thread of StartDecoding, which the UI thread joins before it reads what
// that thread wrote.
#include <windows.h>
#include <commctrl.h>

#include "Handles.h"

namespace tov {

// True when the Windows fonts folder holds msyh.ttf.
bool HasMsyhFont();

class CSkinResources {
 public:
  static CSkinResources& GetInstance();

  // The scale fonts and pictures are made for; 96 until set.
  UINT GetDpi() const { return m_dpi; }
  // Switches to `dpi`: fonts made before are replaced (the windows that use
  // them must be given the new ones) and the background is made again on
  // its next request. Nothing happens when the DPI is the current one.
  void SetDpi(UINT dpi);

  // Makes the dialog's and the install button's fonts at the current DPI
  // (once, at start-up; again by SetDpi).
  void CreateFonts();

  // Starts GDI+ and decodes the art of the system's DPI from `module` on a
  // thread of its own, so that both run while the process sets up and the
  // window is made; the first request for a picture waits for that thread.
  // Once per process, before any other use of GDI+ and before any picture
  // is asked for. Without a thread, GDI+ is started here and pictures are
  // decoded when asked for.
  void StartDecoding(HMODULE module);

  // Decodes PNG resource `id` of the program's module anew (premultiplied
  // alpha). Empty on failure.
  CBitmap LoadPng(WORD id);

  // The window's face (509 x 260 at 96 DPI), kept by the skin until the DPI
  // changes; callers borrow it. A failed load is tried again on the next
  // call.
  HBITMAP GetBackground();

  // Four-image lists (122 x 37 and 26 x 22 at 96 DPI) at the current DPI,
  // made anew on each call and owned by the caller (the button it is given
  // to). Empty when the list cannot be made.
  CImageList GetInstallButtonImages();
  CImageList GetCloseButtonImages();

  // Read directly by the installer dialog; replaced by CreateFonts.
  CGdiObject m_hDialogFont;
  CGdiObject m_hButtonFont;

 private:
  CSkinResources() = default;
  CImageList MakeImageList(int picture, int cx, int cy);
  // One of the skin's pictures (kFace, kInstall, kClose) as `frames` frames
  // of cx x cy device pixels: drawn for this scale, or reduced from the
  // nearest larger scale that has art.
  CBitmap LoadPicture(int picture, int frames, int cx, int cy);

  // Waits for StartDecoding's thread, if any. Only then are m_decodedIds
  // and m_decoded, which that thread writes, read.
  void JoinDecoding();
  static DWORD WINAPI DecodeThread(void* self);

  UINT m_dpi = 96;
  CBitmap m_hBackground;
  CHandle m_decoder;               // the decoding thread, until joined
  HMODULE m_decodeModule = nullptr;
  WORD m_decodedIds[3] = {};       // the art decoded ahead, by picture
  CBitmap m_decoded[3];            // taken by the first request for each
};

// Whether this system's image lists premultiply 32-bit images by their
// alpha when drawing them (they then expect straight alpha). Measured once
// by drawing one pixel.
bool ImageListPremultipliesOnDraw();

// Turns a 32-bit premultiplied bitmap into straight alpha, in place.
bool UnpremultiplyBitmap(HBITMAP bitmap);

}  // namespace tov
