#pragma once
// Whether the user has a contrast theme on, and the system colours the
// installer window then draws in. The one place the window asks: it draws
// its skin when the answer is off, and only these colours when it is on.
#include <windows.h>

namespace tov {

struct ContrastTheme {
  bool on = false;
  // The system colours (GetSysColor) of the theme; all 0 when off.
  COLORREF window = 0;         // COLOR_WINDOW: the face
  COLORREF windowText = 0;     // COLOR_WINDOWTEXT: frame, name, cross, borders, focus ring
  COLORREF buttonFace = 0;     // COLOR_BTNFACE: the install button
  COLORREF buttonText = 0;     // COLOR_BTNTEXT: its caption
  COLORREF highlight = 0;      // COLOR_HIGHLIGHT: a hot or pressed button
  COLORREF highlightText = 0;  // COLOR_HIGHLIGHTTEXT: what is drawn on it
};

// The answer now: SPI_GETHIGHCONTRAST's HCF_HIGHCONTRASTON and, when it is
// set, the system colours. Off (all zero) when the system says no or cannot
// be asked.
ContrastTheme ReadContrastTheme();

// Where ReadContrastTheme's answer comes from: the system's, unless a test
// program that links the window gives its own (null: the system's again).
// Some systems cannot switch a contrast theme on, and a test may not change
// the session's colours under the programs beside it. The shipped programs
// never call this.
using ContrastThemeSource = ContrastTheme (*)();
void SetContrastThemeSource(ContrastThemeSource source);

}  // namespace tov
