// The inflater against zlib as the reference: what zlib's deflate writes
// comes back byte for byte in any split of input and output; damaged
// streams fail where zlib's inflate fails; read failures and the zlib
// wrapper's checks come through as their own statuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "Crc32.h"
#include "Inflater.h"
#include "ZipBuilder.h"

namespace {

using ziptest::Bytes;

Bytes Compress(const Bytes& data, int level, int strategy, int windowBits) {
  return ziptest::Compress(data.data(), data.size(), level, strategy, windowBits);
}

// zlib's verdict: the output when the stream ends properly, else false.
bool ZlibInflate(const Bytes& in, int windowBits, Bytes* out) {
  z_stream z = {};
  inflateInit2(&z, windowBits);
  out->assign(4 << 20, 0);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(out->size());
  int r = inflate(&z, Z_FINISH);
  out->resize(z.total_out);
  inflateEnd(&z);
  return r == Z_STREAM_END;
}

// Feeds `in` in blocks of `inStep` bytes; can be told to fail after `failAt`
// blocks.
struct Feed {
  const Bytes* in;
  size_t inStep;
  size_t at = 0;
  int blocksLeft = -1;  // -1: never fails

  static bool Pull(void* self, const uint8_t** data, size_t* size) {
    Feed* f = static_cast<Feed*>(self);
    if (f->blocksLeft == 0) return false;
    if (f->blocksLeft > 0) --f->blocksLeft;
    size_t n = f->in->size() - f->at;
    if (n > f->inStep) n = f->inStep;
    *data = f->in->data() + f->at;
    *size = n;
    f->at += n;
    return true;
  }
};

struct Result {
  InflateStatus status;
  Bytes out;
};

// Inflates all of `in`, asking for `outStep` bytes a call.
Result Ours(const Bytes& in, CInflater::Format format, size_t inStep, size_t outStep,
            int failAfterBlocks = -1) {
  Feed feed{&in, inStep};
  feed.blocksLeft = failAfterBlocks;
  std::unique_ptr<CInflater> inflater(new CInflater(format, &Feed::Pull, &feed));
  Result r{kInflateMore, {}};
  Bytes chunk(outStep);
  while (r.status == kInflateMore && r.out.size() < (8u << 20)) {
    size_t produced = 0;
    r.status = inflater->Inflate(chunk.data(), chunk.size(), &produced);
    r.out.insert(r.out.end(), chunk.begin(), chunk.begin() + static_cast<long>(produced));
  }
  return r;
}

Bytes Random(size_t n, uint32_t seed, int alphabet) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng() % static_cast<unsigned>(alphabet));
  return b;
}

// Text-like data with repeats near and far (up to the 32 KiB window).
Bytes Repetitive(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    if (b.size() > 64 && rng() % 2) {
      size_t dist = 1 + rng() % (b.size() < 32768 ? b.size() : 32768);
      size_t len = 3 + rng() % 300;
      for (size_t i = 0; i < len; ++i) b.push_back(b[b.size() - dist]);
    } else {
      b.push_back(static_cast<uint8_t>('a' + rng() % 20));
    }
  }
  b.resize(n);
  return b;
}

}  // namespace

TEST(Inflater, RoundTripsWhatZlibWrites) {
  struct Case {
    const char* what;
    Bytes data;
    int level, strategy;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 6, Z_DEFAULT_STRATEGY},
      {"one byte", {42}, 6, Z_DEFAULT_STRATEGY},
      {"stored blocks (level 0), over 64 KiB", Random(70000, 1, 256), 0, Z_DEFAULT_STRATEGY},
      {"fixed codes", Repetitive(50000, 2), 9, Z_FIXED},
      {"dynamic codes, far matches", Repetitive(300000, 3), 9, Z_DEFAULT_STRATEGY},
      {"literals only", Random(40000, 4, 7), 6, Z_HUFFMAN_ONLY},
      {"runs (distance 1)", Bytes(100000, 'x'), 6, Z_RLE},
      {"incompressible, fast level", Random(100000, 5, 256), 1, Z_DEFAULT_STRATEGY},
      {"long rare codes", Random(200000, 6, 200), 9, Z_DEFAULT_STRATEGY},
  };
  struct Split {
    size_t in, out;
  };
  const Split splits[] = {{1 << 20, 1 << 22}, {16384, 16384}, {1, 1}, {3, 7}};
  for (const Case& c : cases) {
    for (int windowBits : {-15, 15}) {
      Bytes packed = Compress(c.data, c.level, c.strategy, windowBits);
      auto format = windowBits < 0 ? CInflater::Format::kRaw : CInflater::Format::kZlib;
      for (const Split& s : splits) {
        if (s.in == 1 && c.data.size() > 50000) continue;  // byte at a time: the small ones do
        Result r = Ours(packed, format, s.in, s.out);
        SCOPED_TRACE(testing::Message() << c.what << ", window bits " << windowBits << ", in "
                                        << s.in << ", out " << s.out);
        EXPECT_EQ(r.status, kInflateEnded);
        EXPECT_TRUE(r.out == c.data) << r.out.size() << " bytes of " << c.data.size();
      }
    }
  }
}

TEST(Inflater, DamagedStreamsFail) {
  const Bytes good = Compress(Repetitive(5000, 7), 9, Z_DEFAULT_STRATEGY, -15);
  struct Case {
    const char* what;
    Bytes raw;
  };
  Bytes cutShort(good.begin(), good.end() - 1);
  const std::vector<Case> cases = {
      {"no data", {}},
      {"reserved block type 3", {0x07}},
      {"stored length not matched by its complement", {0x01, 0x05, 0x00, 0xFA, 0xFE, 1, 2, 3, 4, 5}},
      {"stored block shorter than its length", {0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2}},
      // Fixed block: literal 'a', then length 3 at distance 2, only one
      // byte out so far.
      {"distance beyond the output", {0x4B, 0x04, 0x42, 0x00}},
      // Fixed block whose first code is length symbol 286.
      {"literal/length symbol 286", {0x1B, 0x03}},
      // Dynamic block with four code-length codes, all of 7 bits: they
      // leave the code incomplete.
      {"incomplete code-length code", {0x05, 0x00, 0xFE, 0x1F, 0x00, 0x00}},
      {"cut one byte short", cutShort},
      {"final block without its end", Bytes(good.begin(), good.begin() + good.size() / 2)},
  };
  for (const Case& c : cases) {
    Result r = Ours(c.raw, CInflater::Format::kRaw, 1 << 20, 1 << 20);
    EXPECT_EQ(r.status, kInflateBadData) << c.what;
    Bytes reference;
    EXPECT_FALSE(ZlibInflate(c.raw, -15, &reference)) << c.what << ": zlib takes it";
  }
}

// Every one-byte change of a few small streams: ours ends with the same
// bytes where zlib does, and fails where zlib fails.
TEST(Inflater, AgreesWithZlibOnDamagedBytes) {
  const Bytes sources[] = {Repetitive(3000, 8), Random(400, 9, 5), Repetitive(700, 10)};
  std::mt19937 rng(11);
  int agreed = 0;
  for (const Bytes& data : sources) {
    for (int windowBits : {-15, 15}) {
      Bytes packed = Compress(data, 9, Z_DEFAULT_STRATEGY, windowBits);
      auto format = windowBits < 0 ? CInflater::Format::kRaw : CInflater::Format::kZlib;
      for (size_t i = 0; i < packed.size(); ++i) {
        for (int flip = 0; flip < 3; ++flip) {
          Bytes bad = packed;
          bad[i] ^= static_cast<uint8_t>(1u << (rng() % 8));
          Bytes reference;
          bool zlibEnds = ZlibInflate(bad, windowBits, &reference);
          Result r = Ours(bad, format, 1 << 20, 1 << 20);
          ASSERT_EQ(r.status == kInflateEnded, zlibEnds)
              << "byte " << i << " of " << packed.size() << ", window bits " << windowBits;
          if (zlibEnds) {
            ASSERT_TRUE(r.out == reference) << "byte " << i;
          }
          ++agreed;
        }
      }
    }
  }
  EXPECT_GT(agreed, 1000);
}

TEST(Inflater, WrapperChecksAndReadFailures) {
  const Bytes data = Repetitive(100000, 12);
  const Bytes wrapped = Compress(data, 6, Z_DEFAULT_STRATEGY, 15);
  struct Case {
    const char* what;
    Bytes in;
    InflateStatus status;
  };
  std::vector<Case> cases;
  ASSERT_GT(wrapped.size(), 6u);
  Bytes badSum = wrapped;
  badSum[wrapped.size() - 1] ^= 1;
  cases.push_back({"Adler-32 differs", badSum, kInflateBadData});
  cases.push_back({"trailer cut", Bytes(wrapped.begin(), wrapped.end() - 2), kInflateBadData});
  cases.push_back({"preset dictionary", {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}, kInflateBadData});
  cases.push_back({"header check fails", {0x78, 0x9D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, kInflateBadData});
  cases.push_back({"window of 64 KiB", {0x88, 0x98, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, kInflateBadData});
  cases.push_back({"method 7", {0x77, 0x85, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, kInflateBadData});
  cases.push_back({"empty stream, well formed", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, kInflateEnded});
  for (const Case& c : cases) {
    EXPECT_EQ(Ours(c.in, CInflater::Format::kZlib, 1 << 20, 1 << 20).status, c.status) << c.what;
    Bytes reference;
    EXPECT_EQ(ZlibInflate(c.in, 15, &reference), c.status == kInflateEnded) << c.what;
  }
  // A failed read is its own status, also after data was produced, and it
  // stays: the next call answers the same with nothing.
  Feed feed{&wrapped, 1000};
  feed.blocksLeft = 3;
  CInflater inflater(CInflater::Format::kZlib, &Feed::Pull, &feed);
  Bytes out(data.size());
  size_t produced = 0;
  EXPECT_EQ(inflater.Inflate(out.data(), out.size(), &produced), kInflateReadFailed);
  EXPECT_GT(produced, 0u);
  size_t again = 0;
  EXPECT_EQ(inflater.Inflate(out.data(), out.size(), &again), kInflateReadFailed);
  EXPECT_EQ(again, 0u);
}

TEST(Crc32, MatchesZlibInAnySplit) {
  const Bytes data = Random(10000, 13, 256);
  const uint32_t whole = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(Crc32(0, data.data(), data.size()), whole);
  EXPECT_EQ(Crc32(Crc32(0, data.data(), 1234), data.data() + 1234, data.size() - 1234), whole);
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);  // the standard check value
  EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
}
