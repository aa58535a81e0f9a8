/*
 * Loads msimg32 from the system folder on the first call, looks up AlphaBlend there, and forwards
 * each call to it.
 */
#include "SystemGdi.h"

#include "SystemLibrary.h"

namespace tov {

namespace {
using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                   BLENDFUNCTION);
}

BOOL SystemAlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx,
                      int scy, BLENDFUNCTION blend) {
  // Bound once and kept for the process's life. UI thread only.
  static AlphaBlendFn fn = nullptr;
  static bool tried = false;
  if (!tried) {
    // tried is set before the load, so a failed load or lookup is never retried and later calls
    // return FALSE.
    tried = true;
    if (HMODULE dll = LoadSystemLibrary(L"msimg32.dll"))
      fn = reinterpret_cast<AlphaBlendFn>(
          reinterpret_cast<void*>(GetProcAddress(dll, "AlphaBlend")));
  }
  return fn ? fn(dst, x, y, cx, cy, src, sx, sy, scx, scy, blend) : FALSE;
}

}  // namespace tov
