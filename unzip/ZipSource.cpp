/*
 * Creates byte sources over a file handle or over a caller's memory and serves reads from them.
 * Seek only moves the logical position m_pos; ReadFile brings the OS handle to it lazily when a
 * file read is actually needed, with m_osPos tracking where the handle stands. Read copies from
 * the 8 KiB buffer when m_pos lies inside it, refills the buffer at m_pos otherwise, and sends
 * requests of a buffer's size or more straight to ReadFile. A source is freed only through Close,
 * which deletes the object itself.
 */
#include "ZipSource.h"

#include <stdlib.h>
#include <string.h>

#include <new>

CZipSource* CZipSource::Open(const wchar_t* path, ZipStatus* status) {
  ZipFileHandle h = zipos::OpenRead(path);
  if (!zipos::IsValid(h)) {
    *status = ZIPST_OPEN_FAILED;
    return nullptr;
  }
  return FromHandle(h, status);
}

// On either allocation failure the handle is closed here as well, so the caller must not close it
// after this call.
CZipSource* CZipSource::FromHandle(ZipFileHandle handle, ZipStatus* status) {
  CZipSource* s = new (std::nothrow) CZipSource(handle);
  unsigned char* buffer = static_cast<unsigned char*>(malloc(kBufferSize));
  if (!s || !buffer) {
    free(buffer);
    delete s;
    zipos::Close(handle);
    *status = ZIPST_NO_MEMORY;
    return nullptr;
  }
  s->m_buffer = buffer;
  // Only a handle zipos::IsDisk accepts can seek; for any other, Tell stays 0, Seek fails and
  // reads go on from wherever the handle stands.
  s->m_canSeek = zipos::IsDisk(handle);
  if (s->m_canSeek) {
    uint64_t pos = 0;
    // The handle's current position becomes the base that kSeekBegin and Tell count from; if the
    // query fails, the base stays 0.
    if (zipos::Seek(handle, 0, zipos::kSeekCurrent, &pos)) {
      s->m_initialOffset = static_cast<uint32_t>(pos);
      s->m_pos = s->m_osPos = pos;
    }
  }
  *status = ZIPST_OK;
  return s;
}

CZipSource* CZipSource::FromMemory(const void* data, uint32_t size, ZipStatus* status) {
  CZipSource* s = new (std::nothrow) CZipSource(zipos::InvalidHandle());
  unsigned char* buffer = static_cast<unsigned char*>(malloc(kBufferSize));
  // A null data pointer reports ZIPST_OPEN_FAILED rather than ZIPST_NO_MEMORY.
  if (!s || !buffer || !data) {
    free(buffer);
    delete s;
    *status = data ? ZIPST_NO_MEMORY : ZIPST_OPEN_FAILED;
    return nullptr;
  }
  s->m_buffer = buffer;
  s->m_memory = static_cast<const unsigned char*>(data);
  s->m_memorySize = size;
  s->m_canSeek = true;
  *status = ZIPST_OK;
  return s;
}

void CZipSource::Close() {
  // A memory source holds the invalid handle, so only a file source closes one.
  if (!m_memory) zipos::Close(m_handle);
  free(m_buffer);
  delete this;
}

uint32_t CZipSource::Tell() {
  if (!m_canSeek) return 0;
  return static_cast<uint32_t>(m_pos - m_initialOffset);
}

bool CZipSource::Seek(int64_t offset, zipos::SeekOrigin origin) {
  if (!m_canSeek) return false;
  int64_t target;
  switch (origin) {
    case zipos::kSeekBegin:
      target = static_cast<int64_t>(m_initialOffset) + offset;
      break;
    case zipos::kSeekCurrent:
      target = static_cast<int64_t>(m_pos) + offset;
      break;
    case zipos::kSeekEnd: {
      uint64_t end = 0;
      if (m_memory) {
        // Refuses an end offset that reaches before the first byte; a positive offset lands past
        // the end, where reads return nothing.
        if (offset < -static_cast<int64_t>(m_memorySize)) return false;
        end = static_cast<uint64_t>(m_memorySize + offset);
      } else if (!zipos::Seek(m_handle, offset, zipos::kSeekEnd, &end)) {
        return false;
      }
      // For a file the OS handle already stands at the end after the seek, so m_osPos follows it.
      m_pos = m_osPos = end;
      return true;
    }
    default:
      return false;
  }
  // A position before the start is refused: reading on from wherever the
  // file stood would hand out bytes of some other record. Past the end is
  // fine; reads there come up short.
  if (target < 0) return false;
  m_pos = static_cast<uint64_t>(target);
  return true;
}

bool CZipSource::ReadFile(void* dest, uint32_t n, uint32_t* got) {
  *got = 0;
  if (m_memory) {
    if (m_pos < m_memorySize) {
      uint64_t left = m_memorySize - m_pos;
      *got = left < n ? static_cast<uint32_t>(left) : n;
      memcpy(dest, m_memory + m_pos, *got);
    }
    return true;
  }
  // The handle is moved only when a seek left it elsewhere, so sequential reads cost no seek.
  if (m_canSeek && m_osPos != m_pos) {
    if (!zipos::Seek(m_handle, static_cast<int64_t>(m_pos), zipos::kSeekBegin, nullptr))
      return false;
    m_osPos = m_pos;
  }
  bool ok = zipos::Read(m_handle, dest, n, got);
  // Counts the bytes actually read even when the read failed partway.
  m_osPos += *got;
  return ok;
}

uint32_t CZipSource::Read(void* dest, uint32_t size, uint32_t count) {
  if (size == 0 || count == 0) return 0;
  uint64_t total = static_cast<uint64_t>(size) * count;
  // A product that overflows the 32-bit count returns 0 elements.
  if (total > 0xFFFFFFFFu) return 0;
  uint32_t want = static_cast<uint32_t>(total), done = 0;
  unsigned char* out = static_cast<unsigned char*>(dest);
  while (done < want) {
    if (m_pos >= m_bufStart && m_pos < m_bufStart + m_bufLen) {
      uint32_t at = static_cast<uint32_t>(m_pos - m_bufStart);
      // Example: with 100 buffered bytes left and 30 wanted, it copies 30; with 30 left and 100
      // wanted, it copies 30 and loops to refill.
      uint32_t n = m_bufLen - at < want - done ? m_bufLen - at : want - done;
      memcpy(out + done, m_buffer + at, n);
      done += n;
      m_pos += n;
      continue;
    }
    uint32_t got = 0;
    // A request of kBufferSize or more bypasses the buffer, whose old contents stay valid because
    // the source only reads.
    if (want - done >= kBufferSize) {
      ReadFile(out + done, want - done, &got);  // a failed read comes up short
      done += got;
      m_pos += got;
      break;
    }
    // The buffer is marked empty before refilling, so a failed read leaves no stale bytes counted
    // at the new start.
    m_bufStart = m_pos;
    m_bufLen = 0;
    bool ok = ReadFile(m_buffer, kBufferSize, &got);
    m_bufLen = got;
    if (!ok || got == 0) break;
  }
  // Whole elements only: 10 bytes read with size 4 returns 2.
  return done / size;
}

bool CZipSource::ReadU16(uint32_t* value) {
  unsigned char b[2];
  // Going through Read serves the field from the buffer; a short read leaves *value untouched.
  if (Read(b, 2, 1) != 1) return false;
  *value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8);
  return true;
}

bool CZipSource::ReadU32(uint32_t* value) {
  unsigned char b[4];
  if (Read(b, 4, 1) != 1) return false;
  *value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}
