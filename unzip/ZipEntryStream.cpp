// The entry stream of the catalog: stored data copied, deflated data
// inflated, a running CRC-32 over what is produced.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "ZipCatalog.h"

namespace {

constexpr int kRawDeflateWindowBits = -15;  // raw deflate, 32 KiB window

// Fills the input buffer from the archive when it is empty and data is left.
int Refill(ZipEntryStream* e) {
  if (e->inflater.avail_in != 0 || e->compressedLeft == 0) return ZCAT_OK;
  uint32_t n = e->compressedLeft < kZipBlockSize ? e->compressedLeft : kZipBlockSize;
  if (e->source->Seek(static_cast<int64_t>(e->compressedPos) + e->prefixLength, 0) !=
          CZipSource::kSeekOk ||
      e->source->Read(e->readBuffer, n, 1) != 1)
    return ZCAT_IO_ERROR;
  e->compressedPos += n;
  e->compressedLeft -= n;
  e->inflater.next_in = e->readBuffer;
  e->inflater.avail_in = n;
  return ZCAT_OK;
}

}  // namespace

int CZipCatalog::OpenEntry(CZipCatalog* cat) {
  if (!cat || !cat->currentValid) return ZCAT_BAD_PARAM;
  if (cat->openEntry) CloseEntry(cat);
  uint32_t dataSkip = 0, extraOffset = 0, extraLength = 0;
  if (CheckLocalHeader(cat, &dataSkip, &extraOffset, &extraLength) != ZCAT_OK)
    return ZCAT_BAD_ARCHIVE;

  ZipEntryStream* e = new (std::nothrow) ZipEntryStream;
  if (!e) return ZCAT_NO_MEMORY;
  memset(e, 0, sizeof *e);
  e->readBuffer = static_cast<unsigned char*>(malloc(kZipBlockSize));
  if (!e->readBuffer) {
    delete e;
    return ZCAT_NO_MEMORY;
  }
  e->crc = 0;
  e->expectedCrc = cat->current.crc;
  e->method = cat->current.method;
  e->compressedLeft = cat->current.compressedSize;
  e->uncompressedLeft = cat->current.uncompressedSize;
  e->source = cat->source;
  e->prefixLength = cat->prefixLength;
  e->compressedPos = cat->currentLocalOffset + kZipLocalHeaderSize + dataSkip;
  e->inflater.total_out = 0;
  e->inflater.avail_in = 0;
  if (e->method != kZipMethodStored) {
    // zlib's default allocators (zalloc, zfree, opaque all null).
    if (inflateInit2(&e->inflater, kRawDeflateWindowBits) != Z_OK) {
      // Reported, not left for the first read to trip over.
      free(e->readBuffer);
      delete e;
      return ZCAT_NO_MEMORY;
    }
    e->inflaterReady = 1;
  }
  cat->openEntry = e;
  return ZCAT_OK;
}

int CZipCatalog::ReadEntry(CZipCatalog* cat, void* buffer, uint32_t length) {
  if (!cat || !cat->openEntry) return ZCAT_BAD_PARAM;
  if (length == 0) return 0;
  if (length > kZipBlockSize * 64) length = kZipBlockSize * 64;  // the count stays an int
  ZipEntryStream* e = cat->openEntry;
  z_stream& z = e->inflater;
  z.next_out = static_cast<Bytef*>(buffer);
  z.avail_out = length < e->uncompressedLeft ? length : e->uncompressedLeft;
  int count = 0;
  // Every round consumes input, produces output or ends the call, so the
  // loop cannot spin on data that runs out.
  while (z.avail_out > 0) {
    int st = Refill(e);
    if (st != ZCAT_OK) return st;
    if (e->method == kZipMethodStored) {
      if (z.avail_in == 0) return ZCAT_DATA_ERROR;  // data shorter than declared
      uint32_t n = z.avail_out < z.avail_in ? z.avail_out : z.avail_in;
      memcpy(z.next_out, z.next_in, n);
      e->crc = static_cast<uint32_t>(crc32(e->crc, z.next_out, n));
      e->uncompressedLeft -= n;
      z.avail_in -= n;
      z.avail_out -= n;
      z.next_in += n;
      z.next_out += n;
      count += static_cast<int>(n);
    } else {
      if (e->streamEnded) return ZCAT_DATA_ERROR;  // stream ended short of the size
      uLong before = z.total_out;
      Bytef* out = z.next_out;
      int r = inflate(&z, Z_SYNC_FLUSH);
      uint32_t produced = static_cast<uint32_t>(z.total_out - before);
      e->crc = static_cast<uint32_t>(crc32(e->crc, out, produced));
      e->uncompressedLeft -= produced;
      count += static_cast<int>(produced);
      if (r == Z_STREAM_END) {
        e->streamEnded = 1;
        // The declared size not reached is corrupt data, not a short file.
        return e->uncompressedLeft == 0 ? count : ZCAT_DATA_ERROR;
      }
      if (r == Z_MEM_ERROR) return ZCAT_NO_MEMORY;
      // Z_BUF_ERROR here means no input is left: the data ended early.
      if (r != Z_OK) return ZCAT_DATA_ERROR;
    }
  }
  return count;
}

int CZipCatalog::CloseEntry(CZipCatalog* cat) {
  if (!cat || !cat->openEntry) return ZCAT_BAD_PARAM;
  ZipEntryStream* e = cat->openEntry;
  int status = (e->uncompressedLeft == 0 && e->crc != e->expectedCrc) ? ZCAT_CRC_MISMATCH : ZCAT_OK;
  free(e->readBuffer);
  if (e->inflaterReady) inflateEnd(&e->inflater);
  delete e;
  cat->openEntry = nullptr;
  return status;
}
