#pragma once
// CRC-32 as ZIP uses it (ISO 3309, reflected polynomial 0xEDB88320).
// Start from 0 and pass each result back in with the next block:
// Crc32(Crc32(0, a, n), b, m) is the CRC-32 of a followed by b.
#include <stddef.h>
#include <stdint.h>

uint32_t Crc32(uint32_t crc, const void* data, size_t size);
