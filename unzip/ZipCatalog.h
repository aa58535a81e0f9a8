#pragma once
// The archive catalog: finds the end record, walks the central directory one
// entry at a time, checks local headers against central ones, and streams an
// entry's data (stored or deflated, CRC-32 checked). Every operation returns
// a catalog status (ZCAT_*) and answers ZCAT_BAD_PARAM for a null catalog.
#include <stdint.h>
#include <zlib.h>

#include "ZipSource.h"
#include "ZipTypes.h"

// The entry being read; at most one per catalog.
struct ZipEntryStream {
  unsigned char* readBuffer;  // kZipBlockSize bytes of compressed input, owned
  z_stream inflater;
  uint32_t compressedPos;  // archive offset of the next compressed byte
  int inflaterReady;       // inflateInit2 succeeded; inflateEnd is due
  uint32_t crc;            // running CRC-32 of the bytes produced
  uint32_t expectedCrc;
  uint32_t compressedLeft;
  uint32_t uncompressedLeft;
  CZipSource* source;  // the catalog's, not owned
  uint32_t method;
  uint32_t prefixLength;
  int streamEnded;  // the deflate stream reached its end marker
};

class CZipCatalog {
 public:
  // Opens the archive held by source (the catalog owns it from here; on
  // failure it has been closed). Null on failure with ZCAT_IO_ERROR,
  // ZCAT_BAD_ARCHIVE or ZCAT_NO_MEMORY in *status.
  static CZipCatalog* OpenArchive(CZipSource* source, int* status);
  // Closes the open entry, the source, and frees the catalog.
  static int CloseArchive(CZipCatalog* cat);

  // Make entry 0, or the next entry, current; the status of reading its
  // central header, or ZCAT_END_OF_LIST (nothing changed) when there is no
  // next entry or the current header could not be read.
  static int GoToFirstEntry(CZipCatalog* cat);
  static int GoToNextEntry(CZipCatalog* cat);
  // Reads the current central header; any buffer may be null. A name longer
  // than its buffer fills it without a terminator.
  static int ReadCentralEntry(CZipCatalog* cat, ZipCentralEntry* entry, uint32_t* localOffset,
                              char* name, uint32_t nameSize, void* extra, uint32_t extraSize,
                              char* comment, uint32_t commentSize);
  // Checks the current entry's local header. dataSkip = local name length +
  // local extra length; localExtraOffset is an archive offset (without the
  // prefix).
  static int CheckLocalHeader(CZipCatalog* cat, uint32_t* dataSkip, uint32_t* localExtraOffset,
                              uint32_t* localExtraLength);

  // The entry stream over the current entry.
  static int OpenEntry(CZipCatalog* cat);
  // Bytes placed in buffer (0 once the whole declared size was produced), or
  // a negative status: ZCAT_IO_ERROR (read failed or came up short),
  // ZCAT_DATA_ERROR (inflate error, or the data ends before the declared
  // size), ZCAT_NO_MEMORY, ZCAT_BAD_PARAM (no open entry).
  static int ReadEntry(CZipCatalog* cat, void* buffer, uint32_t length);
  // ZCAT_OK, or ZCAT_CRC_MISMATCH for a fully read entry whose CRC-32 differs.
  static int CloseEntry(CZipCatalog* cat);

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
