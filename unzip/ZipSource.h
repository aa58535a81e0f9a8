#pragma once
// The byte source under the archive catalog: an open file with seek, tell
// and read, positions taken relative to where the file stood when the source
// was made.
#include <stdint.h>

#include "ZipPlatform.h"

class CZipSource {
 public:
  // Seek results.
  static constexpr int kSeekOk = 0;
  static constexpr int kSeekBadOrigin = 19;
  static constexpr int kSeekFailed = 22;  // the OS refused the position
  static constexpr int kSeekNotSeekable = 29;

  // Opens the file for reading (shared for reading). Null on failure, with
  // status ZIPST_OPEN_FAILED or ZIPST_NO_MEMORY; ZIPST_OK otherwise.
  static CZipSource* Open(const wchar_t* path, int* status);
  // Takes over an open handle (closed on failure too).
  static CZipSource* FromHandle(ZipFileHandle handle, int* status);
  // Closes the handle and frees the source.
  void Close();

  // Position relative to initialOffset; 0 when the file cannot seek.
  uint32_t Tell();
  // origin 0: from initialOffset, 1: from the current position, 2: from the
  // end. Returns kSeekOk or one of the failures above.
  int Seek(int64_t offset, int origin);
  // Reads size * count bytes at once; returns the number of whole elements
  // read. A failing read sets the sticky read error.
  uint32_t Read(void* dest, uint32_t size, uint32_t count);
  bool HasReadError() const { return readError; }
  // Little-endian fields: 0 and the value when all bytes were read, -1 when
  // the field came up short (end of file or read error).
  int ReadU16(uint32_t* value);
  int ReadU32(uint32_t* value);

  bool canSeek = false;
  ZipFileHandle handle;
  bool readError = false;
  uint32_t initialOffset = 0;

 private:
  explicit CZipSource(ZipFileHandle h) : handle(h) {}
  ~CZipSource() = default;
};
