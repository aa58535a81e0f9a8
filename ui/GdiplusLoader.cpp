#include "GdiplusLoader.h"

#include <objidl.h>
#include <ole2.h>
#include <gdiplus.h>

#include "SystemLibrary.h"

namespace tov {

namespace {

using namespace Gdiplus;

struct GdiplusApi {
  decltype(&GdiplusStartup) Startup;
  decltype(&GdiplusShutdown) Shutdown;
  decltype(&DllExports::GdipCreateBitmapFromStream) CreateBitmapFromStream;
  decltype(&DllExports::GdipCreateHBITMAPFromBitmap) CreateHBITMAPFromBitmap;
  decltype(&DllExports::GdipDisposeImage) DisposeImage;
};

template <class Fn>
bool Bind(HMODULE dll, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  return fn != nullptr;
}

// GDI+ bound once; null when it cannot be had.
const GdiplusApi* Api() {
  static GdiplusApi api;
  static int state = 0;  // 0: not tried, 1: bound, -1: unavailable
  if (state == 0) {
    // GDI+ may load the imaging codecs by name only when it first decodes,
    // and Wine's loader does not hold a system DLL's delayed imports to the
    // process's restricted search: loaded from the system folder first, a
    // copy beside the program is never taken for them. Where GDI+ does not
    // use them, or they are absent, nothing is lost.
    LoadSystemLibrary(L"windowscodecs.dll");  // kept for the process's life
    HMODULE dll = LoadSystemLibrary(L"gdiplus.dll");  // kept for the process's life
    bool ok = dll && Bind(dll, "GdiplusStartup", api.Startup) &&
              Bind(dll, "GdiplusShutdown", api.Shutdown) &&
              Bind(dll, "GdipCreateBitmapFromStream", api.CreateBitmapFromStream) &&
              Bind(dll, "GdipCreateHBITMAPFromBitmap", api.CreateHBITMAPFromBitmap) &&
              Bind(dll, "GdipDisposeImage", api.DisposeImage);
    state = ok ? 1 : -1;
  }
  return state == 1 ? &api : nullptr;
}

}  // namespace

void StartGdiplus() {
  static bool started = false;
  if (started) return;
  started = true;  // even if the start fails: it is not tried again
  if (const GdiplusApi* api = Api()) {
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    api->Startup(&token, &input, nullptr);
  }
}

CBitmap LoadResourceBitmap(HMODULE module, WORD id, const wchar_t* type) {
  const GdiplusApi* api = Api();
  if (!api) return CBitmap();
  // A start of our own for the length of the call, nested in the process's;
  // one that failed is not shut down.
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  if (api->Startup(&token, &input, nullptr) != Ok) return CBitmap();

  HBITMAP result = nullptr;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  DWORD size = res ? SizeofResource(module, res) : 0;
  HGLOBAL loaded = size ? LoadResource(module, res) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  // Movable, as a stream on memory asks (it may grow the block). The stream
  // does not own it: it is freed on return, after the bitmap, which reads
  // from it until disposed, is gone.
  CGlobalMemory block(bytes ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr);
  void* copy = block ? GlobalLock(block.Get()) : nullptr;
  if (copy) {
    CopyMemory(copy, bytes, size);
    GlobalUnlock(block.Get());
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(block.Get(), FALSE, &stream) == S_OK) {
      GpBitmap* bitmap = nullptr;
      GpStatus st = api->CreateBitmapFromStream(stream, &bitmap);
      stream->Release();
      if (bitmap) {
        // Background 0: transparent black, so transparent pixels stay zero.
        if (st != Ok || api->CreateHBITMAPFromBitmap(bitmap, &result, 0) != Ok) result = nullptr;
        api->DisposeImage(bitmap);
      }
    }
  }
  api->Shutdown(token);
  return CBitmap(result);
}

}  // namespace tov
