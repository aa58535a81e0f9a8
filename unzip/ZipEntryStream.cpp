// The entry stream of the catalog: stored data copied, deflated data
// inflated by zlib, a running CRC-32 over what is produced.
#include <string.h>

#include <new>

#include "ZipCatalog.h"

namespace {

constexpr int kRawDeflateWindowBits = -15;  // raw deflate, 32 KiB window

}  // namespace

ZipEntryStream* ZipEntryStream::Create(CZipSource* source, uint32_t prefixLength,
                                       const ZipCentralEntry& entry, uint32_t dataOffset,
                                       ZipStatus* status) {
  *status = ZCAT_NO_MEMORY;
  ZipEntryStream* e = new (std::nothrow) ZipEntryStream;  // with its read buffer
  if (!e) return nullptr;
  e->m_expectedCrc = entry.crc;
  e->m_method = entry.method;
  e->m_compressedLeft = entry.compressedSize;
  e->m_uncompressedLeft = entry.uncompressedSize;
  e->m_source = source;
  e->m_prefixLength = prefixLength;
  e->m_compressedPos = dataOffset;
  if (e->m_method != kZipMethodStored) {
    // zlib's default allocators (zalloc, zfree, opaque all null). A failure
    // is reported, not left for the first read to trip over.
    if (inflateInit2(&e->m_inflater, kRawDeflateWindowBits) != Z_OK) {
      delete e;
      return nullptr;
    }
    e->m_inflaterReady = true;
  }
  *status = ZCAT_OK;
  return e;
}

ZipEntryStream::~ZipEntryStream() {
  if (m_inflaterReady) inflateEnd(&m_inflater);
}

ZipStatus ZipEntryStream::Refill() {
  if (m_inflater.avail_in != 0 || m_compressedLeft == 0) return ZCAT_OK;
  uint32_t n = m_compressedLeft < kZipBlockSize ? m_compressedLeft : kZipBlockSize;
  if (!m_source->Seek(static_cast<int64_t>(m_compressedPos) + m_prefixLength, zipos::kSeekBegin) ||
      m_source->Read(m_readBuffer, n, 1) != 1)
    return ZCAT_IO_ERROR;
  m_compressedPos += n;
  m_compressedLeft -= n;
  m_inflater.next_in = m_readBuffer;
  m_inflater.avail_in = n;
  return ZCAT_OK;
}

int ZipEntryStream::Read(void* buffer, uint32_t length) {
  if (length == 0) return 0;
  if (length > kZipBlockSize * 64) length = kZipBlockSize * 64;  // the count stays an int
  uint32_t wanted = length < m_uncompressedLeft ? length : m_uncompressedLeft;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (m_method == kZipMethodStored) return ReadStored(out, wanted);
  if (wanted == 0) return CheckStreamEnd();
  return ReadDeflated(out, wanted);
}

int ZipEntryStream::ReadStored(uint8_t* out, uint32_t wanted) {
  z_stream& z = m_inflater;
  uint32_t count = 0;
  while (count < wanted) {
    ZipStatus st = Refill();
    if (st != ZCAT_OK) return st;
    if (z.avail_in == 0) return ZCAT_DATA_ERROR;  // data shorter than declared
    uint32_t n = wanted - count < z.avail_in ? wanted - count : z.avail_in;
    memcpy(out + count, z.next_in, n);
    z.next_in += n;
    z.avail_in -= n;
    count += n;
  }
  m_crc = static_cast<uint32_t>(crc32(m_crc, out, count));
  m_uncompressedLeft -= count;
  return static_cast<int>(count);
}

int ZipEntryStream::ReadDeflated(uint8_t* out, uint32_t wanted) {
  if (m_streamEnded) return ZCAT_DATA_ERROR;  // the stream ended short of the size
  z_stream& z = m_inflater;
  z.next_out = out;
  z.avail_out = wanted;
  // Every round consumes input, produces output or ends the call, so the
  // loop cannot spin on data that runs out.
  while (z.avail_out > 0) {
    ZipStatus st = Refill();
    if (st != ZCAT_OK) return st;
    int r = inflate(&z, Z_SYNC_FLUSH);
    if (r == Z_STREAM_END) {
      m_streamEnded = true;
      break;
    }
    if (r == Z_MEM_ERROR) return ZCAT_NO_MEMORY;
    // Z_BUF_ERROR here means no input is left: the data ended early.
    if (r != Z_OK) return ZCAT_DATA_ERROR;
  }
  uint32_t produced = wanted - z.avail_out;
  m_crc = static_cast<uint32_t>(crc32(m_crc, out, produced));
  m_uncompressedLeft -= produced;
  // The declared size not reached is corrupt data, not a short file.
  if (m_streamEnded && m_uncompressedLeft != 0) return ZCAT_DATA_ERROR;
  return static_cast<int>(produced);
}

ZipStatus ZipEntryStream::CheckStreamEnd() {
  if (m_streamEnded) return ZCAT_OK;
  // The declared size is reached, so the stream must end here: the end
  // marker may still be ahead in the input, but no further byte may come.
  z_stream& z = m_inflater;
  unsigned char extra;
  for (;;) {
    ZipStatus st = Refill();
    if (st != ZCAT_OK) return st;
    z.next_out = &extra;
    z.avail_out = 1;
    int r = inflate(&z, Z_SYNC_FLUSH);
    if (z.avail_out == 0) return ZCAT_DATA_ERROR;  // data goes on past the declared size
    if (r == Z_STREAM_END) {
      m_streamEnded = true;
      return ZCAT_OK;
    }
    if (r == Z_MEM_ERROR) return ZCAT_NO_MEMORY;
    if (r != Z_OK) return ZCAT_DATA_ERROR;  // corrupt, or the data ended before its end marker
  }
}

ZipStatus ZipEntryStream::CrcStatus() const {
  return m_uncompressedLeft == 0 && m_crc != m_expectedCrc ? ZCAT_CRC_MISMATCH : ZCAT_OK;
}

ZipStatus CZipCatalog::OpenEntry(CZipCatalog* cat) {
  if (!cat || !cat->currentValid) return ZCAT_BAD_PARAM;
  if (cat->openEntry) CloseEntry(cat);
  uint32_t dataSkip = 0, extraOffset = 0, extraLength = 0;
  if (CheckLocalHeader(cat, &dataSkip, &extraOffset, &extraLength) != ZCAT_OK)
    return ZCAT_BAD_ARCHIVE;
  ZipStatus status = ZCAT_OK;
  cat->openEntry =
      ZipEntryStream::Create(cat->source, cat->prefixLength, cat->current,
                             cat->currentLocalOffset + kZipLocalHeaderSize + dataSkip, &status);
  return status;
}

int CZipCatalog::ReadEntry(CZipCatalog* cat, void* buffer, uint32_t length) {
  if (!cat || !cat->openEntry) return ZCAT_BAD_PARAM;
  return cat->openEntry->Read(buffer, length);
}

ZipStatus CZipCatalog::CloseEntry(CZipCatalog* cat) {
  if (!cat || !cat->openEntry) return ZCAT_BAD_PARAM;
  ZipStatus status = cat->openEntry->CrcStatus();
  delete cat->openEntry;
  cat->openEntry = nullptr;
  return status;
}
