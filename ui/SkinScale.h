#pragma once
// Skin pictures at scales that have no art of their own: the art of the
// nearest larger scale, reduced.
#include <windows.h>

#include "Handles.h"

namespace tov {

// The description of a top-down 32-bit DIB of `cx` x `cy`, as the skin's
// pictures are made and read.
BITMAPINFO TopDown32(int cx, int cy);

// Resamples a strip of `frames` equal frames side by side (a 32-bit bitmap,
// colours premultiplied by alpha) to frames of `cx` x `cy`, each frame on its
// own so that none bleeds into the next. Every new pixel is the mean of the
// source area it covers, weighted by how much of each source pixel it covers
// (area averaging): on premultiplied colours that keeps translucent edges
// and plain fields exact. The result is a 32-bit DIB section of
// frames * cx x cy; empty on failure.
CBitmap ResampleStrip(HBITMAP source, int frames, int cx, int cy);

}  // namespace tov
