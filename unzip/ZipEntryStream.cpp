// The entry stream of the catalog: stored data copied, deflated data
// inflated, a running CRC-32 over what is produced.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "Crc32.h"
#include "ZipCatalog.h"

ZipEntryStream* ZipEntryStream::Create(CZipSource* source, uint32_t prefixLength,
                                       const ZipCentralEntry& entry, uint32_t dataOffset,
                                       ZipStatus* status) {
  *status = ZCAT_NO_MEMORY;
  ZipEntryStream* e = new (std::nothrow) ZipEntryStream;
  if (!e) return nullptr;
  e->m_readBuffer = static_cast<unsigned char*>(malloc(kZipBlockSize));
  if (!e->m_readBuffer) {
    delete e;
    return nullptr;
  }
  e->m_expectedCrc = entry.crc;
  e->m_method = entry.method;
  e->m_compressedLeft = entry.compressedSize;
  e->m_uncompressedLeft = entry.uncompressedSize;
  e->m_source = source;
  e->m_prefixLength = prefixLength;
  e->m_compressedPos = dataOffset;
  if (e->m_method != kZipMethodStored) {
    // A failure is reported, not left for the first read to trip over.
    e->m_inflater.reset(new (std::nothrow)
                            CInflater(CInflater::Format::kRaw, &ZipEntryStream::PullBlock, e));
    if (!e->m_inflater) {
      delete e;
      return nullptr;
    }
  }
  *status = ZCAT_OK;
  return e;
}

ZipEntryStream::~ZipEntryStream() { free(m_readBuffer); }

bool ZipEntryStream::NextBlock(const uint8_t** data, size_t* size) {
  *data = m_readBuffer;
  *size = 0;
  if (m_compressedLeft == 0) return true;
  uint32_t n = m_compressedLeft < kZipBlockSize ? m_compressedLeft : kZipBlockSize;
  if (!m_source->Seek(static_cast<int64_t>(m_compressedPos) + m_prefixLength, zipos::kSeekBegin) ||
      m_source->Read(m_readBuffer, n, 1) != 1)
    return false;
  m_compressedPos += n;
  m_compressedLeft -= n;
  *size = n;
  return true;
}

bool ZipEntryStream::PullBlock(void* stream, const uint8_t** data, size_t* size) {
  return static_cast<ZipEntryStream*>(stream)->NextBlock(data, size);
}

int ZipEntryStream::Read(void* buffer, uint32_t length) {
  if (length == 0) return 0;
  if (length > kZipBlockSize * 64) length = kZipBlockSize * 64;  // the count stays an int
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t wanted = length < m_uncompressedLeft ? length : m_uncompressedLeft;
  if (wanted == 0) return 0;
  if (m_method == kZipMethodStored) {
    uint32_t count = 0;
    while (count < wanted) {
      if (m_inAvail == 0) {
        if (!NextBlock(&m_in, &m_inAvail)) return ZCAT_IO_ERROR;
        if (m_inAvail == 0) return ZCAT_DATA_ERROR;  // data shorter than declared
      }
      uint32_t n = wanted - count;
      if (n > m_inAvail) n = static_cast<uint32_t>(m_inAvail);
      memcpy(out + count, m_in, n);
      m_in += n;
      m_inAvail -= n;
      count += n;
    }
    m_crc = Crc32(m_crc, out, count);
    m_uncompressedLeft -= count;
    return static_cast<int>(count);
  }
  if (m_streamEnded) return ZCAT_DATA_ERROR;  // stream ended short of the size
  size_t produced = 0;
  InflateStatus r = m_inflater->Inflate(out, wanted, &produced);
  if (r == kInflateReadFailed) return ZCAT_IO_ERROR;
  if (r == kInflateBadData) return ZCAT_DATA_ERROR;  // corrupt, or the data ended early
  m_crc = Crc32(m_crc, out, produced);
  m_uncompressedLeft -= static_cast<uint32_t>(produced);
  if (r == kInflateEnded) {
    m_streamEnded = true;
    // The declared size not reached is corrupt data, not a short file.
    if (m_uncompressedLeft != 0) return ZCAT_DATA_ERROR;
  }
  return static_cast<int>(produced);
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
