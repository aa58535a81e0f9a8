// The inflater: block headers, stored blocks, fixed and dynamic Huffman
// codes, matches copied from the window, and the zlib wrapper.
#include "Inflater.h"

#include <string.h>

namespace {

constexpr uint32_t kWindowMask = 32767;

// Base lengths and extra bits of length symbols 257..285, and base distances
// and extra bits of distance symbols 0..29.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                        33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                        1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code-length code's lengths.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void AddAdler(uint32_t& a, uint32_t& b, const uint8_t* data, size_t size) {
  constexpr uint32_t kBase = 65521;
  while (size > 0) {
    size_t n = size < 5552 ? size : 5552;  // the most that cannot overflow b
    size -= n;
    while (n--) {
      a += *data++;
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
}

}  // namespace

CInflater::CInflater(Format format, InflateInput input, void* context)
    : m_input(input), m_context(context), m_format(format) {
  if (format == Format::kRaw) m_state = State::kBlockHeader;
}

// A Huffman code from its code lengths (0: symbol unused). Over-subscribed
// lengths are refused; incomplete ones only where allowed and only with a
// single one-bit code or none (a block without matches may carry no
// distance code), as zlib accepts them; a missing code fails when met.
bool CInflater::Build(Huffman& h, const uint8_t* lengths, int n, bool incompleteAllowed) {
  memset(h.count, 0, sizeof h.count);
  memset(h.fast, 0, sizeof h.fast);
  for (int s = 0; s < n; ++s) ++h.count[lengths[s]];
  h.count[0] = 0;
  int left = 1, maxLength = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    left = (left << 1) - h.count[len];
    if (left < 0) return false;
    if (h.count[len]) maxLength = len;
  }
  if (left > 0 && !(incompleteAllowed && maxLength <= 1)) return false;
  // Symbols in code order, and the first code of each length.
  uint16_t offset[kMaxBits + 2];
  uint16_t nextCode[kMaxBits + 1];
  offset[1] = 0;
  int code = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    offset[len + 1] = static_cast<uint16_t>(offset[len] + h.count[len]);
    nextCode[len] = static_cast<uint16_t>(code);
    code = (code + h.count[len]) << 1;
  }
  for (int s = 0; s < n; ++s) {
    int len = lengths[s];
    if (len == 0) continue;
    h.symbol[offset[len]++] = static_cast<uint16_t>(s);
    if (len > kFastBits) continue;
    // Codes are sent first bit first, so the table is indexed by the code's
    // bits reversed; every index that starts with them decodes to s.
    uint32_t c = nextCode[len]++, reversed = 0;
    for (int i = 0; i < len; ++i) reversed |= ((c >> i) & 1) << (len - 1 - i);
    for (uint32_t i = reversed; i < (1u << kFastBits); i += 1u << len)
      h.fast[i] = static_cast<uint16_t>(s << 4 | len);
  }
  return true;
}

bool CInflater::Pull() {
  if (m_inputEnded) return false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!m_input(m_context, &data, &size)) {
    m_failure = kInflateReadFailed;
    m_inputEnded = true;
    return false;
  }
  if (size == 0) {
    m_inputEnded = true;
    return false;
  }
  m_next = data;
  m_avail = size;
  return true;
}

// At least `bits` (up to 25) unused bits, or false when the input ends first.
bool CInflater::Need(int bits) {
  while (m_bitCount < bits) {
    if (m_avail == 0 && !Pull()) return false;
    m_bits |= static_cast<uint32_t>(*m_next++) << m_bitCount;
    --m_avail;
    m_bitCount += 8;
  }
  return true;
}

uint32_t CInflater::Take(int bits) {
  uint32_t value = m_bits & ((1u << bits) - 1);
  m_bits >>= bits;
  m_bitCount -= bits;
  return value;
}

// The next symbol of h, or -1 for a code h lacks or input that ends inside
// the code. Near the end of the input fewer than 15 bits may be left; the
// missing ones read as zeros and a code that needs them fails.
int CInflater::Decode(const Huffman& h) {
  Need(kMaxBits);
  uint32_t entry = h.fast[m_bits & ((1u << kFastBits) - 1)];
  if (entry != 0) {
    int len = static_cast<int>(entry & 15);
    if (len > m_bitCount) return -1;
    Take(len);
    return static_cast<int>(entry >> 4);
  }
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    code |= static_cast<int>((m_bits >> (len - 1)) & 1);
    int count = h.count[len];
    if (code - count < first) {
      if (len > m_bitCount) return -1;
      Take(len);
      return h.symbol[index + (code - first)];
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

InflateStatus CInflater::Fail(InflateStatus status) {
  // A read failure outranks what it made the data look like.
  m_failure = m_failure == kInflateReadFailed ? kInflateReadFailed : status;
  m_state = State::kFailed;
  return m_failure;
}

InflateStatus CInflater::ReadBlockHeader() {
  if (!Need(3)) return Fail(kInflateBadData);
  m_lastBlock = Take(1) != 0;
  uint32_t type = Take(2);
  if (type == 0) {
    Take(m_bitCount & 7);  // a stored block starts at a byte boundary
    if (!Need(16)) return Fail(kInflateBadData);
    uint32_t len = Take(16);
    if (!Need(16)) return Fail(kInflateBadData);
    if (Take(16) != (~len & 0xFFFF)) return Fail(kInflateBadData);
    m_storedLeft = len;
    m_state = State::kStored;
  } else if (type == 1) {
    // The fixed codes; symbols 286, 287 and distances 30, 31 complete them
    // and fail when they are met.
    uint8_t lengths[288 + 32];
    memset(lengths, 8, 144);
    memset(lengths + 144, 9, 112);
    memset(lengths + 256, 7, 24);
    memset(lengths + 280, 8, 8);
    memset(lengths + 288, 5, 32);
    Build(m_lengths, lengths, 288, false);
    Build(m_distances, lengths + 288, 32, false);
    m_state = State::kCodes;
  } else if (type == 2) {
    return ReadDynamicCodes();
  } else {
    return Fail(kInflateBadData);
  }
  return kInflateMore;
}

InflateStatus CInflater::ReadDynamicCodes() {
  if (!Need(14)) return Fail(kInflateBadData);
  int literals = static_cast<int>(Take(5)) + 257;
  int distances = static_cast<int>(Take(5)) + 1;
  int codeLengths = static_cast<int>(Take(4)) + 4;
  if (literals > 286 || distances > 30) return Fail(kInflateBadData);
  uint8_t lengths[288 + 32] = {};
  for (int i = 0; i < codeLengths; ++i) {
    if (!Need(3)) return Fail(kInflateBadData);
    lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(Take(3));
  }
  // The code-length code lives in m_distances until the lengths are read.
  if (!Build(m_distances, lengths, 19, false)) return Fail(kInflateBadData);
  int total = literals + distances;
  for (int i = 0; i < total;) {
    int symbol = Decode(m_distances);
    if (symbol < 0) return Fail(kInflateBadData);
    if (symbol < 16) {
      lengths[i++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t value = 0;
    int repeat;
    if (symbol == 16) {
      if (i == 0) return Fail(kInflateBadData);  // nothing to repeat
      value = lengths[i - 1];
      if (!Need(2)) return Fail(kInflateBadData);
      repeat = 3 + static_cast<int>(Take(2));
    } else if (symbol == 17) {
      if (!Need(3)) return Fail(kInflateBadData);
      repeat = 3 + static_cast<int>(Take(3));
    } else {
      if (!Need(7)) return Fail(kInflateBadData);
      repeat = 11 + static_cast<int>(Take(7));
    }
    if (repeat > total - i) return Fail(kInflateBadData);
    memset(lengths + i, value, static_cast<size_t>(repeat));
    i += repeat;
  }
  if (lengths[256] == 0) return Fail(kInflateBadData);  // no end-of-block code
  if (!Build(m_lengths, lengths, literals, true)) return Fail(kInflateBadData);
  if (!Build(m_distances, lengths + literals, distances, true)) return Fail(kInflateBadData);
  m_state = State::kCodes;
  return kInflateMore;
}

// The zlib trailer: the Adler-32 of the output, most significant byte first,
// after the last block's final byte.
InflateStatus CInflater::ReadTrailer() {
  Take(m_bitCount & 7);
  uint32_t adler = 0;
  for (int i = 0; i < 4; ++i) {
    if (!Need(8)) return Fail(kInflateBadData);
    adler = adler << 8 | Take(8);
  }
  if (adler != (m_adlerB << 16 | m_adlerA)) return Fail(kInflateBadData);
  m_state = State::kEnded;
  return kInflateEnded;
}

// The window takes the last 32 KiB of what a call produced, once, at its
// end; during the call matches read this call's output where it reaches.
void CInflater::Keep(const uint8_t* out, size_t n) {
  size_t keep = n < sizeof m_window ? n : sizeof m_window;
  uint32_t at = m_position + static_cast<uint32_t>(n - keep);
  const uint8_t* from = out + n - keep;
  while (keep > 0) {
    size_t room = sizeof m_window - (at & kWindowMask);
    size_t k = keep < room ? keep : room;
    memcpy(m_window + (at & kWindowMask), from, k);
    at += static_cast<uint32_t>(k);
    from += k;
    keep -= k;
  }
  if (!m_windowFull && n >= sizeof m_window - m_position) m_windowFull = true;
  m_position += static_cast<uint32_t>(n);
}

// The codes of a Huffman block, until its end or a full buffer. A full
// buffer still decodes one more code, so that a stream whose output fits
// exactly ends in the same call; what that code makes waits in m_literal
// or m_copyLeft. The loops work on local copies of the bit buffer: the
// compiler must assume that bytes written to `out` may change any member.
InflateStatus CInflater::Codes(uint8_t* out, size_t size, size_t& n) {
  for (;;) {
    if (m_literal >= 0 || m_copyLeft > 0) {
      if (n == size) return kInflateMore;
      if (m_literal >= 0) {
        out[n++] = static_cast<uint8_t>(m_literal);
        m_literal = -1;
      }
      // A match's bytes come from the window while it reaches back past
      // this call's output, then from the output itself.
      const size_t distance = m_copyDistance;
      uint32_t left = m_copyLeft;
      size_t k = n;
      for (; left > 0 && k < size && k < distance; --left, ++k)
        out[k] = m_window[(m_position + static_cast<uint32_t>(k - distance)) & kWindowMask];
      // Within the output: what is copied repeats with the distance as its
      // period, so each block copied may be as long as all copied so far.
      const size_t from = k - distance;
      while (left > 0 && k < size) {
        size_t block = k - from;
        if (block > left) block = left;
        if (block > size - k) block = size - k;
        memcpy(out + k, out + from, block);
        k += block;
        left -= static_cast<uint32_t>(block);
      }
      n = k;
      m_copyLeft = left;
      continue;
    }
    {
      // Literals with short codes, the bulk of most data.
      uint32_t bits = m_bits;
      int count = m_bitCount;
      const uint8_t* next = m_next;
      size_t avail = m_avail, k = n;
      while (k < size) {
        for (; count <= 24 && avail > 0; --avail, count += 8) bits |= static_cast<uint32_t>(*next++) << count;
        uint32_t entry = m_lengths.fast[bits & ((1u << kFastBits) - 1)];
        int len = static_cast<int>(entry & 15);
        if (entry == 0 || len > count || entry >> 4 > 255) break;
        bits >>= len;
        count -= len;
        out[k++] = static_cast<uint8_t>(entry >> 4);
      }
      m_bits = bits;
      m_bitCount = count;
      m_next = next;
      m_avail = avail;
      n = k;
    }
    int symbol = Decode(m_lengths);
    if (symbol < 0 || symbol > 285) return Fail(kInflateBadData);
    if (symbol < 256) {
      if (n == size) {
        m_literal = symbol;
        return kInflateMore;
      }
      out[n++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == 256) {
      m_state = m_lastBlock ? State::kTrailer : State::kBlockHeader;
      return kInflateMore;
    }
    int l = symbol - 257;
    if (!Need(kLengthExtra[l])) return Fail(kInflateBadData);
    uint32_t length = kLengthBase[l] + Take(kLengthExtra[l]);
    int d = Decode(m_distances);
    if (d < 0 || d > 29 || !Need(kDistanceExtra[d])) return Fail(kInflateBadData);
    uint32_t distance = kDistanceBase[d] + Take(kDistanceExtra[d]);
    // A match reaches back no further than the output so far.
    if (!m_windowFull && distance > m_position + n) return Fail(kInflateBadData);
    m_copyLeft = length;
    m_copyDistance = distance;
  }
}

InflateStatus CInflater::Inflate(uint8_t* out, size_t size, size_t* produced) {
  size_t n = 0, summed = 0;
  InflateStatus status = kInflateMore;
  while (status == kInflateMore) {
    switch (m_state) {
      case State::kHeader: {
        // CMF and FLG: deflate with a window of at most 32 KiB, no preset
        // dictionary, the pair a multiple of 31.
        if (!Need(16)) {
          status = Fail(kInflateBadData);
          break;
        }
        uint32_t cmf = Take(8), flg = Take(8);
        if ((cmf & 15) != 8 || (cmf >> 4) > 7 || (flg & 0x20) || (cmf << 8 | flg) % 31 != 0)
          status = Fail(kInflateBadData);
        else
          m_state = State::kBlockHeader;
        break;
      }
      case State::kBlockHeader:
        status = ReadBlockHeader();
        break;
      case State::kStored:
        if (m_storedLeft == 0) {
          m_state = m_lastBlock ? State::kTrailer : State::kBlockHeader;
          break;
        }
        if (n == size) {
          status = kInflateMore;
          goto done;
        }
        // Only whole bytes remain in the bit buffer after the header; once
        // it is empty the input is copied as it is.
        if (m_bitCount == 0 && (m_avail > 0 || Pull())) {
          size_t k = size - n;
          if (k > m_storedLeft) k = m_storedLeft;
          if (k > m_avail) k = m_avail;
          memcpy(out + n, m_next, k);
          n += k;
          m_next += k;
          m_avail -= k;
          m_storedLeft -= static_cast<uint32_t>(k);
        } else if (Need(8)) {
          out[n++] = static_cast<uint8_t>(Take(8));
          --m_storedLeft;
        } else {
          status = Fail(kInflateBadData);
        }
        break;
      case State::kCodes:
        status = Codes(out, size, n);
        // Still in the block: the buffer is full.
        if (status == kInflateMore && m_state == State::kCodes) goto done;
        break;
      case State::kTrailer:
        if (m_format == Format::kRaw) {
          m_state = State::kEnded;
          status = kInflateEnded;
          break;
        }
        AddAdler(m_adlerA, m_adlerB, out + summed, n - summed);
        summed = n;
        status = ReadTrailer();
        break;
      case State::kEnded:
        status = kInflateEnded;
        break;
      case State::kFailed:
        status = m_failure;
        break;
    }
  }
done:
  if (m_format == Format::kZlib) AddAdler(m_adlerA, m_adlerB, out + summed, n - summed);
  Keep(out, n);
  *produced += n;
  return status;
}
