#pragma once
// The archive catalog: finds the end record, walks the central directory one
// entry at a time, checks local headers against central ones, and streams an
// entry's data (stored or deflated, CRC-32 checked). Every operation returns
// a catalog status (ZCAT_*) and answers ZCAT_BAD_PARAM for a null catalog.
#include <stdint.h>
#include <zlib.h>

#include "ZipSource.h"
#include "ZipTypes.h"

// The entry being read; at most one per catalog, made by OpenEntry and freed
// by CloseEntry.
class ZipEntryStream {
 public:
  // A stream over the data of `entry`, which starts at archive offset
  // dataOffset in source (after prefixLength bytes that precede the
  // archive). Null, with *status ZCAT_NO_MEMORY, when the buffer or the
  // inflater cannot be had.
  static ZipEntryStream* Create(CZipSource* source, uint32_t prefixLength,
                                const ZipCentralEntry& entry, uint32_t dataOffset, ZipStatus* status);
  ~ZipEntryStream();
  ZipEntryStream(const ZipEntryStream&) = delete;
  ZipEntryStream& operator=(const ZipEntryStream&) = delete;

  // As CZipCatalog::ReadEntry.
  int Read(void* buffer, uint32_t length);
  // ZCAT_OK, or ZCAT_CRC_MISMATCH for a fully read entry whose CRC-32 differs.
  ZipStatus CrcStatus() const;

 private:
  ZipEntryStream() = default;
  // Fills the inflater's input from the archive when it is empty and data
  // is left: ZCAT_OK, or ZCAT_IO_ERROR when a seek or read failed.
  ZipStatus Refill();
  int ReadStored(uint8_t* out, uint32_t wanted);
  int ReadDeflated(uint8_t* out, uint32_t wanted);
  // Once the declared size is produced, the deflate stream must end there.
  ZipStatus CheckStreamEnd();

  z_stream m_inflater = {};      // stored entries use its input fields only
  bool m_inflaterReady = false;  // inflateInit2 succeeded; inflateEnd is due
  bool m_streamEnded = false;    // the deflate stream reached its end marker
  uint32_t m_compressedPos = 0;  // archive offset of the next compressed byte
  uint32_t m_crc = 0;            // running CRC-32 of the bytes produced
  uint32_t m_expectedCrc = 0;
  uint32_t m_compressedLeft = 0;
  uint32_t m_uncompressedLeft = 0;
  CZipSource* m_source = nullptr;  // the catalog's, not owned
  uint32_t m_method = 0;
  uint32_t m_prefixLength = 0;
  unsigned char m_readBuffer[kZipBlockSize];  // compressed input
};

class CZipCatalog {
 public:
  // Opens the archive held by source (the catalog owns it from here; on
  // failure it has been closed). Null on failure with ZCAT_IO_ERROR,
  // ZCAT_BAD_ARCHIVE or ZCAT_NO_MEMORY in *status.
  static CZipCatalog* OpenArchive(CZipSource* source, ZipStatus* status);
  // Closes the open entry, the source, and frees the catalog.
  static ZipStatus CloseArchive(CZipCatalog* cat);

  // Make entry 0, or the next entry, current; the status of reading its
  // central header, or ZCAT_END_OF_LIST (nothing changed) when there is no
  // next entry or the current header could not be read.
  static ZipStatus GoToFirstEntry(CZipCatalog* cat);
  static ZipStatus GoToNextEntry(CZipCatalog* cat);
  // Reads the current central header; any buffer may be null. A name longer
  // than its buffer fills it without a terminator.
  static ZipStatus ReadCentralEntry(CZipCatalog* cat, ZipCentralEntry* entry, uint32_t* localOffset,
                              char* name, uint32_t nameSize, void* extra, uint32_t extraSize,
                              char* comment, uint32_t commentSize);
  // Checks the current entry's local header. dataSkip = local name length +
  // local extra length; localExtraOffset is an archive offset (without the
  // prefix).
  static ZipStatus CheckLocalHeader(CZipCatalog* cat, uint32_t* dataSkip, uint32_t* localExtraOffset,
                              uint32_t* localExtraLength);

  // The entry stream over the current entry.
  static ZipStatus OpenEntry(CZipCatalog* cat);
  // Bytes placed in buffer (0 once the whole declared size was produced), or
  // a negative status: ZCAT_IO_ERROR (read failed or came up short),
  // ZCAT_DATA_ERROR (inflate error, data that ends before the declared
  // size, or a deflate stream that does not end at it), ZCAT_NO_MEMORY,
  // ZCAT_BAD_PARAM (no open entry).
  static int ReadEntry(CZipCatalog* cat, void* buffer, uint32_t length);
  // ZCAT_OK, or ZCAT_CRC_MISMATCH for a fully read entry whose CRC-32 differs.
  static ZipStatus CloseEntry(CZipCatalog* cat);

  // Searches the last 65,535 bytes for the end record's signature: its
  // position, or 0 for not found (also when a seek or read failed). A record
  // at position 0, an archive of nothing but its end record, is thus not
  // found either, and such an archive does not open.
  static uint32_t FindEndRecord(CZipSource* source);

  // The state the reader works from, read-only.
  uint32_t EntryCount() const { return entryCount; }
  uint32_t CurrentIndex() const { return currentIndex; }
  // Whether the current entry's central header was read.
  bool HasCurrent() const { return currentValid != 0; }
  // The current entry's central header, as read.
  const ZipCentralEntry& Current() const { return current; }
  CZipSource* Source() const { return source; }
  // Bytes before the archive (a stub): archive offsets start after them.
  uint32_t PrefixLength() const { return prefixLength; }
  bool HasOpenEntry() const { return openEntry != nullptr; }

 private:
  CZipCatalog() = default;

  CZipSource* source = nullptr;
  uint32_t entryCount = 0;
  uint32_t commentLength = 0;
  uint32_t prefixLength = 0;
  uint32_t currentIndex = 0;
  uint32_t currentDirPos = 0;
  int currentValid = 0;
  uint32_t endRecordPos = 0;
  uint32_t directorySize = 0;
  uint32_t directoryOffset = 0;
  ZipCentralEntry current = {
};
  uint32_t currentLocalOffset = 0;
  ZipEntryStream* openEntry = nullptr;
};
