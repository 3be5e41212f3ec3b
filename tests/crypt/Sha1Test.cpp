// SHA-1: the FIPS 180 examples on both transforms, updates in odd pieces, and the variant
// that changes its input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/Sha1.h"
#include "tests/crypt/CryptTestSupport.h"

namespace crypt_test {
namespace {

struct Sha1Case {
  std::string message;
  size_t repeat;
  uint32_t digest[5];
};

const Sha1Case kFipsCases[] = {
    {"abc", 1, {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d}},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     {0x84983e44, 0x1c3bd26e, 0xbaae4aa1, 0xf95129e5, 0xe54670f1}},
    {"a", 1000000, {0x34aa973c, 0xd4c4daa4, 0xf61eeb2b, 0xdbad2731, 0x6534016f}},
    {"", 1, {0xda39a3ee, 0x5e6b4b0d, 0x3255bfef, 0x95601890, 0xafd80709}},
};

// The message fed in pieces of `piece` bytes (the whole at once for 0).
void Digest(const Sha1Case& c, size_t piece, uint32_t out[5]) {
  std::string all;
  for (size_t i = 0; i < c.repeat; ++i) all += c.message;
  Sha1 context;
  Sha1Init(context);
  if (piece == 0) piece = all.size() + 1;
  for (size_t at = 0; at < all.size(); at += piece) {
    Sha1Update(context, all.data() + at, std::min(piece, all.size() - at));
  }
  Sha1Final(context, out);
}

class Sha1Paths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !Sha1HardwareAvailable()) GTEST_SKIP() << "no SHA instructions";
    Sha1UseHardware(GetParam());
  }
  void TearDown() override { Sha1UseHardware(true); }
};

TEST_P(Sha1Paths, FipsExamplesInAnyPieces) {
  for (const Sha1Case& c : kFipsCases) {
    for (size_t piece : {size_t{0}, size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65},
                         size_t{1000}}) {
      uint32_t d[5];
      Digest(c, piece, d);
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(c.digest[k], d[k]) << c.message.substr(0, 8) << " piece " << piece;
      }
    }
  }
}

TEST_P(Sha1Paths, HardwareAndPortableTransformsAgree) {
  const std::vector<uint8_t> data = Noise(64 * 9, 5);
  uint32_t a[5] = {1, 2, 3, 4, 5};
  uint32_t b[5] = {1, 2, 3, 4, 5};
  for (size_t i = 0; i < 9; ++i) Sha1TransformPortable(a, data.data() + 64 * i);
  Sha1TransformHardware(b, data.data(), 9);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(a[k], b[k]);
}

INSTANTIATE_TEST_SUITE_P(Transforms, Sha1Paths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Hardware" : "Portable";
                         });

TEST(Sha1Variant, ChangesOnlyBlocksTransformedWhereTheyLie) {
  // 10 bytes already buffered: the update's first 54 bytes complete the buffer, the next two
  // whole blocks (offsets 54 and 118) are transformed in place, the last 4 bytes are buffered.
  const std::vector<uint8_t> original = Noise(186, 9);
  std::vector<uint8_t> kept = original;
  std::vector<uint8_t> changed = original;
  const std::vector<uint8_t> lead = Noise(10, 3);
  Sha1 a, b;
  Sha1Init(a);
  Sha1Init(b);
  Sha1Update(a, lead.data(), lead.size());
  Sha1Update(b, lead.data(), lead.size());
  Sha1Update(a, kept.data(), kept.size(), true);
  Sha1Update(b, changed.data(), changed.size(), false);
  EXPECT_EQ(original, kept);
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 54, changed.begin()));
  EXPECT_FALSE(std::equal(original.begin() + 54, original.begin() + 118, changed.begin() + 54));
  EXPECT_FALSE(std::equal(original.begin() + 118, original.begin() + 182, changed.begin() + 118));
  EXPECT_TRUE(std::equal(original.begin() + 182, original.end(), changed.begin() + 182));
  // The bytes hashed are the same: only later use of the changed data differs.
  uint32_t da[5], db[5];
  Sha1Final(a, da);
  Sha1Final(b, db);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(da[k], db[k]);
}

TEST(Sha1Variant, BlockHoldsTheLastSixteenScheduleWords) {
  // The block 00 01 .. 3F transformed where it lies (the update starts at a block boundary,
  // so bytes 64..127 of the data are that block). Expected: W[64..79] as little-endian
  // words, from the schedule rule in make_kdf_vectors.py.
  std::vector<uint8_t> data(128);
  for (size_t i = 0; i < 64; ++i) data[64 + i] = static_cast<uint8_t>(i);
  Sha1 context;
  Sha1Init(context);
  Sha1Update(context, data.data(), data.size(), false);
  EXPECT_EQ(Hex("ab580bf8e91a49ba8c9f6d7ed04034a4536f7f433e02122e270713339e26bb03"
                "9f91a7a9c6c0eee8a6a18e8977284f10cadc4254bcaa3422f7ea6a77a41878c4"),
            std::vector<uint8_t>(data.begin() + 64, data.end()));
  // An all-zero block has an all-zero schedule.
  uint8_t zero[128] = {};
  Sha1Init(context);
  Sha1Update(context, zero, sizeof zero, false);
  for (uint8_t byte : zero) EXPECT_EQ(0, byte);
}

}  // namespace
}  // namespace crypt_test
