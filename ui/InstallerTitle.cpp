/*
 * Formats the title once into a 64-character buffer; before that, GetInstallerTitle gives an empty
 * string.
 */
#include "InstallerTitle.h"

#include "Format.h"
#include "Product.h"

namespace tov {

namespace {
wchar_t g_title[64] = L"";
}

void BuildInstallerTitle() { FormatW(g_title, kTitleFormat, kProductName); }

const wchar_t* GetInstallerTitle() { return g_title; }

}  // namespace tov
