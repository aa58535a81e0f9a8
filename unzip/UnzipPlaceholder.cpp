// Placeholder until the reader lands: extracts nothing.
#include "Unzip.h"

int UnzipToFolder(const wchar_t*, const wchar_t*) { return 0; }
