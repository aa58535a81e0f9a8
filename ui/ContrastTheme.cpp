/*
 * Answers ReadContrastTheme from a source installed with SetContrastThemeSource or, while none is
 * set, from the system's high contrast setting and colours.
 */
#include "ContrastTheme.h"

namespace tov {

namespace {

ContrastThemeSource g_source = nullptr;

ContrastTheme ReadSystemContrastTheme() {
  ContrastTheme theme;
  HIGHCONTRASTW hc = {};
  hc.cbSize = sizeof hc;
  // A failed query and a theme switched off both return the default struct: off, with every colour
  // 0.
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) ||
      !(hc.dwFlags & HCF_HIGHCONTRASTON))
    return theme;
  theme.on = true;
  theme.window = GetSysColor(COLOR_WINDOW);
  theme.windowText = GetSysColor(COLOR_WINDOWTEXT);
  theme.buttonFace = GetSysColor(COLOR_BTNFACE);
  theme.buttonText = GetSysColor(COLOR_BTNTEXT);
  theme.highlight = GetSysColor(COLOR_HIGHLIGHT);
  theme.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  return theme;
}

}  // namespace

ContrastTheme ReadContrastTheme() {
  return g_source ? g_source() : ReadSystemContrastTheme();
}

void SetContrastThemeSource(ContrastThemeSource source) { g_source = source; }

}  // namespace tov
