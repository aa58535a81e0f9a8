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
  // Opens the file for reading (shared for reading). Null on failure, with
  // status ZIPST_OPEN_FAILED or ZIPST_NO_MEMORY; ZIPST_OK otherwise.
  static CZipSource* Open(const wchar_t* path, ZipStatus* status);
  // Takes over an open handle (closed on failure too).
  static CZipSource* FromHandle(ZipFileHandle handle, ZipStatus* status);
  // A source over a buffer of the caller's, which must outlive it (the
  // installer's own payload resource; tests and fuzzing).
  static CZipSource* FromMemory(const void* data, uint32_t size, ZipStatus* status);
  // Closes the handle and frees the source.
  void Close();

  // Position relative to the initial offset; 0 when the file cannot seek.
  uint32_t Tell();
  // kSeekBegin: from the initial offset, kSeekCurrent: from the current
  // position, kSeekEnd: from the end. False when the source cannot seek or
  // the position would lie before the start of the file.
  bool Seek(int64_t offset, zipos::SeekOrigin origin);
  // Reads size * count bytes at once; returns the number of whole elements
  // read (fewer at the end of the file or on a read error).
  uint32_t Read(void* dest, uint32_t size, uint32_t count);
  // Little-endian fields: true and the value when all bytes were read, false
  // when the field came up short (end of file or read error).
  bool ReadU16(uint32_t* value);
  bool ReadU32(uint32_t* value);

  // Where the file stood when the source was made: positions count from
  // there until the catalog, having measured any bytes before the archive,
  // makes them count from the start of the file.
  uint32_t InitialOffset() const { return m_initialOffset; }
  void CountFromFileStart() { m_initialOffset = 0; }

 private:
  static constexpr uint32_t kBufferSize = 8192;
  explicit CZipSource(ZipFileHandle h) : m_handle(h) {}
  ~CZipSource() = default;
  // Reads up to n bytes at m_pos from the file itself.
  bool ReadFile(void* dest, uint32_t n, uint32_t* got);

  ZipFileHandle m_handle;
  bool m_canSeek = false;
  uint32_t m_initialOffset = 0;
  uint64_t m_pos = 0;        // logical position in the file
  uint64_t m_osPos = 0;      // where the OS handle stands
  uint64_t m_bufStart = 0;   // file position of m_buffer[0]
  uint32_t m_bufLen = 0;     // valid bytes in m_buffer
  unsigned char* m_buffer = nullptr;
  const unsigned char* m_memory = nullptr;  // a memory source's bytes, else null
  uint32_t m_memorySize = 0;
};
