#pragma once
// The byte source under the archive catalog: an open file (or a buffer in
// memory) with seek, tell and read, positions taken relative to where the
// file stood when the source was made. Small reads (the catalog reads
// headers field by field) are served from a read-ahead buffer, and seeks
// only move the position, so a walk over thousands of entries costs a few
// OS reads per entry instead of dozens; reads of a buffer's size or more go
// straight to the file.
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
  // A source over a buffer of the caller's, which must outlive it (the
  // installer's own payload resource; tests and fuzzing).
  static CZipSource* FromMemory(const void* data, uint32_t size, int* status);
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
  static constexpr uint32_t kBufferSize = 8192;
  explicit CZipSource(ZipFileHandle h) : handle(h) {}
  ~CZipSource() = default;
  // Reads up to n bytes at m_pos from the file itself.
  bool ReadFile(void* dest, uint32_t n, uint32_t* got);

  uint64_t m_pos = 0;        // logical position in the file
  uint64_t m_osPos = 0;      // where the OS handle stands
  uint64_t m_bufStart = 0;   // file position of m_buffer[0]
  uint32_t m_bufLen = 0;     // valid bytes in m_buffer
  unsigned char* m_buffer = nullptr;
  const unsigned char* m_memory = nullptr;  // a memory source's bytes, else null
  uint32_t m_memorySize = 0;
};
