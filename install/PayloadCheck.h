#pragma once
// Checks a program put into the install folder against its entry in the
// payload archive that this executable carries (resource "BIN" 228): the
// same size and CRC-32. The archive is read from our own image, never from
// the staged copy on disk, which other programs of the user can write.
#include <stdint.h>
#include <windows.h>

namespace tov {

// The payload archive in this executable's image (mapped for the life of
// the process). False, with null and 0, if there is none.
bool FindPayload(const void** data, uint32_t* size);

// True if `file` has the size and CRC-32 that the payload's entry `name`
// (compared ignoring case) declares. False for a missing or unreadable file
// or entry, or a payload that cannot be read.
bool MatchesPayloadEntry(const wchar_t* file, const wchar_t* name);

}  // namespace tov
