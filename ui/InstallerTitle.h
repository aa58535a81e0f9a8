#pragma once
// The installer's title, "Tovelin 安装": the single-instance mutex's name,
// the installer window's text, and the text by which a second installer
// finds the first. Built once at entry, before any other thread exists.
#include <windows.h>

namespace tov {

void BuildInstallerTitle();
const wchar_t* GetInstallerTitle();

}  // namespace tov
