#pragma once
// Resource ids of the installer executable.

#define IDR_PAYLOAD 228 /* type "BIN": the ZIP payload */
