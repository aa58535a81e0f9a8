#pragma once
// The COM ids the programs use, defined here: the toolchain's uuid library
// holds every id it knows in a few large objects, and one reference to it
// brings a whole such object into a program.
#include <windows.h>

namespace tov {

// The shell's link object, and the two interfaces we use on it.
constexpr GUID kClsidShellLink = {0x00021401, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidShellLinkW = {0x000214F9, 0x0000, 0x0000,
                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidPersistFile = {0x0000010B, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace tov
