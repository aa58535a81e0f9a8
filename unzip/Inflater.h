#pragma once
// Inflates deflate data (RFC 1951), raw as ZIP entries hold it or wrapped in
// a zlib header and Adler-32 trailer (RFC 1950) as PNG images hold it.
//
// The inflater pulls its input through a callback and writes its output in
// as many calls as the caller likes: Inflate fills the caller's buffer and
// stops, keeping its place (the 32 KiB window, a match half copied). It is
// small rather than fast: one table lookup per code of up to nine bits, a
// bit-by-bit walk for longer ones; matches copy from the caller's buffer,
// and the window is filled from it once at the end of each call.
//
// Statuses, one per call: kInflateMore (the buffer is full, more may come),
// kInflateEnded (the last block, and for wrapped data a matching trailer,
// was read; nothing more will come), kInflateBadData (corrupt data, a
// checksum that differs, or input that ends before the stream does),
// kInflateReadFailed (the callback failed). The last two stay: every later
// call answers the same and produces nothing.
#include <stddef.h>
#include <stdint.h>

enum InflateStatus : int32_t {
  kInflateMore = 0,
  kInflateEnded = 1,
  kInflateBadData = -1,
  kInflateReadFailed = -2,
};

// The input callback: true with the next block of compressed bytes in *data
// and *size (they stay valid until the next call); true with *size 0 when
// there is no more; false when reading failed.
using InflateInput = bool (*)(void* context, const uint8_t** data, size_t* size);

class CInflater {
 public:
  enum class Format { kRaw, kZlib };

  CInflater(Format format, InflateInput input, void* context);
  CInflater(const CInflater&) = delete;
  CInflater& operator=(const CInflater&) = delete;

  // Places up to `size` bytes in `out` and adds their count to *produced.
  InflateStatus Inflate(uint8_t* out, size_t size, size_t* produced);

 private:
  // A canonical Huffman code: codes of up to kFastBits bits decode by one
  // lookup (symbol << 4 | length; 0 for a longer code), longer ones by
  // counts per length and the symbols in code order.
  static constexpr int kMaxBits = 15;
  static constexpr int kFastBits = 9;
  struct Huffman {
    uint16_t count[kMaxBits + 1];
    uint16_t symbol[288];
    uint16_t fast[1 << kFastBits];
  };
  enum class State { kHeader, kBlockHeader, kStored, kCodes, kTrailer, kEnded, kFailed };

  static bool Build(Huffman& h, const uint8_t* lengths, int n, bool incompleteAllowed);
  bool Pull();
  bool Need(int bits);
  uint32_t Take(int bits);
  int Decode(const Huffman& h);
  InflateStatus Fail(InflateStatus status);
  InflateStatus ReadBlockHeader();
  InflateStatus ReadDynamicCodes();
  InflateStatus ReadTrailer();
  InflateStatus Codes(uint8_t* out, size_t size, size_t& n);
  void Keep(const uint8_t* out, size_t n);

  InflateInput m_input;
  void* m_context;
  Format m_format;
  State m_state = State::kHeader;
  InflateStatus m_failure = kInflateBadData;
  const uint8_t* m_next = nullptr;  // unread input
  size_t m_avail = 0;
  bool m_inputEnded = false;
  uint32_t m_bits = 0;              // input bits not yet used, lowest first
  int m_bitCount = 0;
  bool m_lastBlock = false;
  uint32_t m_storedLeft = 0;        // bytes of a stored block still to copy
  uint32_t m_copyLeft = 0;          // bytes of a match still to copy
  uint32_t m_copyDistance = 0;
  int m_literal = -1;               // a literal decoded when the buffer was full
  uint32_t m_adlerA = 1, m_adlerB = 0;  // running Adler-32 of the output (zlib format)
  uint32_t m_position = 0;          // bytes produced before this call, modulo 2^32
  bool m_windowFull = false;        // 32 KiB had been produced before this call
  Huffman m_lengths;                // literal/length code of the current block
  Huffman m_distances;
  uint8_t m_window[32768];
};
