#pragma once
// The installer window as it looks while a contrast theme is on: the same
// shape, places and sizes as the skin, drawn in the theme's colours alone,
// opaque and without blends (but for the text's own smoothing), at the
// window's scale. Lengths are the art's at 96 DPI, scaled.
#include <windows.h>

#include "ContrastTheme.h"
#include "Handles.h"

namespace tov {

// The face of `client` at `dpi`: the window colour, a frame one scaled pixel
// wide along its edges, and the logo and the product's name where the art
// has them, in the window text colour.
void DrawContrastFace(HDC dc, const RECT& client, const ContrastTheme& theme, UINT dpi);

// Four-image lists (normal, hot, pressed, disabled: the skin's order) of
// cx x cy, owned by the caller; empty when the list cannot be made.
// The install button: the button face in a border of the window text colour,
// the highlight when hot or pressed; the caption is the button's to draw.
CImageList MakeContrastInstallImages(const ContrastTheme& theme, int cx, int cy, UINT dpi);
// The close button: a diagonal cross in the window text colour on the
// window colour; the highlight text colour on the highlight when hot or
// pressed.
CImageList MakeContrastCloseImages(const ContrastTheme& theme, int cx, int cy, UINT dpi);

}  // namespace tov
