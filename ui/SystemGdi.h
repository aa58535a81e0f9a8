#pragma once
// AlphaBlend, bound at run time from the system folder's MSIMG32 (not one of
// the system's known DLLs, so it must not be found beside the program).
#include <windows.h>

namespace tov {

// AlphaBlend; FALSE when MSIMG32 cannot be had.
BOOL SystemAlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx,
                      int scy, BLENDFUNCTION blend);

}  // namespace tov
