// AES-128: the FIPS-197 examples, the CBC example vectors, CBC continued over calls of
// different block counts, and the two decryption paths giving the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypt/Aes128.h"
#include "tests/crypt/CryptTestSupport.h"

namespace crypt_test {
namespace {

// One single-block example as hex text: key, plain block and cipher block, each 16 bytes once
// passed through Hex.
struct BlockCase {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS-197 appendix B and appendix C.1.
const BlockCase kFipsBlocks[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
};

// The CBC example of the block cipher modes recommendation (AES-128).
const char kCbcKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kCbcIv[] = "000102030405060708090a0b0c0d0e0f";
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kCbcCipher[] =
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7";

// Each test runs twice, and the parameter picks the decryption path: true is the instruction path,
// skipped where the processor lacks it, and false is the table path.
class AesPaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !AesHardwareAvailable()) GTEST_SKIP() << "no AES instructions";
    AesUseHardware(GetParam());
  }
  // Sets the choice back to the instruction path after every test, so a run on tables leaves no
  // setting behind for the next test.
  void TearDown() override { AesUseHardware(true); }
};

TEST_P(AesPaths, FipsExampleBlocks) {
  for (const BlockCase& c : kFipsBlocks) {
    const std::vector<uint8_t> key = Hex(c.key);
    const uint8_t zeroIv[16] = {};
    Aes128 aes;
    // With a zero IV, CBC decryption of one block is just the inverse block cipher, so the FIPS
    // single-block examples can be checked through the CBC call.
    AesInitDecrypt(aes, key.data(), zeroIv);
    std::vector<uint8_t> block = Hex(c.cipher);
    EXPECT_EQ(16u, AesDecryptCbc(aes, block.data(), block.size()));
    EXPECT_EQ(Hex(c.plain), block);
    // The chain now holds the cipher block.
    EXPECT_EQ(0, std::memcmp(aes.chain, Hex(c.cipher).data(), 16));
  }
}

TEST_P(AesPaths, CbcExampleInOneCallAndOverSeveral) {
  const std::vector<uint8_t> key = Hex(kCbcKey);
  const std::vector<uint8_t> iv = Hex(kCbcIv);
  // Every piece list adds up to 64 bytes, and one includes a zero-length call. Identical plain
  // text from each list shows that the chain carries over between calls.
  for (const std::vector<size_t>& pieces :
       {std::vector<size_t>{64}, {16, 48}, {32, 0, 32}, {16, 16, 16, 16}, {48, 16}}) {
    Aes128 aes;
    AesInitDecrypt(aes, key.data(), iv.data());
    std::vector<uint8_t> data = Hex(kCbcCipher);
    size_t at = 0;
    for (size_t piece : pieces) {
      // Each piece is a multiple of 16, so every call should report the whole piece as decrypted.
      EXPECT_EQ(piece, AesDecryptCbc(aes, data.data() + at, piece));
      at += piece;
    }
    EXPECT_EQ(Hex(kCbcPlain), data);
  }
}

TEST_P(AesPaths, LongBuffersSplitAnyWayGiveTheSamePlainText) {
  // More than the eight-block batches of the instruction path, with odd block counts and a
  // partial tail that is left alone.
  const std::vector<uint8_t> key = Noise(16, 1);
  const std::vector<uint8_t> iv = Noise(16, 2);
  // 301 whole blocks plus 7 bytes. Only 16 * 301 = 4816 bytes are decrypted, and the last 7 are
  // checked to be unchanged.
  const std::vector<uint8_t> cipher = Noise(16 * 301 + 7, 3);
  Aes128 whole;
  AesInitDecrypt(whole, key.data(), iv.data());
  std::vector<uint8_t> once = cipher;
  EXPECT_EQ(16u * 301, AesDecryptCbc(whole, once.data(), once.size()));
  EXPECT_TRUE(std::equal(cipher.end() - 7, cipher.end(), once.end() - 7));

  Aes128 split;
  AesInitDecrypt(split, key.data(), iv.data());
  std::vector<uint8_t> pieces = cipher;
  size_t at = 0;
  // These counts sum to 301 blocks (1+8+3+17+0+9+100+2+161). They mix counts below, at and above
  // an eight-block batch, plus an empty call.
  const size_t counts[] = {1, 8, 3, 17, 0, 9, 100, 2, 161};
  for (size_t blocks : counts) {
    AesDecryptCbc(split, pieces.data() + at, 16 * blocks);
    at += 16 * blocks;
  }
  ASSERT_EQ(16u * 301, at);
  EXPECT_EQ(once, pieces);
  // Both runs must also end with equal chains, so a following call would continue identically.
  EXPECT_EQ(0, std::memcmp(whole.chain, split.chain, 16));
}

TEST_P(AesPaths, ShortOrMissingBuffersDecryptNothing) {
  const std::vector<uint8_t> key = Noise(16, 4);
  Aes128 aes;
  // The key bytes double as the IV, since only the length handling matters here.
  AesInitDecrypt(aes, key.data(), key.data());
  uint8_t data[15] = {1, 2, 3};
  // 15 bytes is less than one block, so nothing is decrypted and data[0] keeps its value 1.
  EXPECT_EQ(0u, AesDecryptCbc(aes, data, sizeof data));
  EXPECT_EQ(1, data[0]);
  // A null buffer with a nonzero size must decrypt nothing and return 0.
  EXPECT_EQ(0u, AesDecryptCbc(aes, nullptr, 32));
}

// Names the two instances after the path, so test names end in Tables or Instructions instead of 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Decryption, AesPaths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Instructions" : "Tables";
                         });

TEST(AesKeys, CbcEncryptionGivesTheExampleAndDecryptsBack) {
  AesEncryptor enc;
  AesInitEncrypt(enc, Hex(kCbcKey).data(), Hex(kCbcIv).data());
  std::vector<uint8_t> data = Hex(kCbcPlain);
  // The 64-byte example is encrypted in two 32-byte calls and must still match the example cipher
  // text, so the encryptor also chains across calls.
  EXPECT_EQ(32u, AesEncryptCbc(enc, data.data(), 32));
  EXPECT_EQ(32u, AesEncryptCbc(enc, data.data() + 32, 32));
  EXPECT_EQ(Hex(kCbcCipher), data);
  const std::vector<uint8_t> plain = Noise(16 * 50, 8);
  std::vector<uint8_t> round = plain;
  // Initialising again starts the 800-byte round trip from the example IV, not from where the
  // previous encryption left the chain.
  AesInitEncrypt(enc, Hex(kCbcKey).data(), Hex(kCbcIv).data());
  AesEncryptCbc(enc, round.data(), round.size());
  Aes128 dec;
  AesInitDecrypt(dec, Hex(kCbcKey).data(), Hex(kCbcIv).data());
  AesDecryptCbc(dec, round.data(), round.size());
  EXPECT_EQ(plain, round);
}

TEST(AesKeys, ScheduleMatchesTheFipsExpansion) {
  // FIPS-197 appendix A.1: the last round key of 2b7e1516...
  uint8_t roundKeys[11][16];
  // The expansion fills 11 round keys of 16 bytes; index 0 is the key itself, so 1 and 10 are the
  // first and last derived keys.
  AesExpandKey(Hex("2b7e151628aed2a6abf7158809cf4f3c").data(), roundKeys);
  EXPECT_EQ(Hex("d014f9a8c9ee2589e13f0cc8b6630ca6"), std::vector<uint8_t>(roundKeys[10], roundKeys[10] + 16));
  EXPECT_EQ(Hex("a0fafe1788542cb123a339392a6c7605"), std::vector<uint8_t>(roundKeys[1], roundKeys[1] + 16));
}

TEST(AesKeys, ForwardCipherMatchesFipsAndRoundTrips) {
  for (const BlockCase& c : kFipsBlocks) {
    uint8_t out[16];
    // AesEncryptBlock takes the raw key and encrypts a single block with no chaining.
    AesEncryptBlock(Hex(c.key).data(), Hex(c.plain).data(), out);
    EXPECT_EQ(Hex(c.cipher), std::vector<uint8_t>(out, out + 16));
  }
  // Random keys: forward then both decryption paths give the plain text back.
  for (uint32_t seed = 10; seed < 30; ++seed) {
    const std::vector<uint8_t> key = Noise(16, seed);
    const std::vector<uint8_t> plain = Noise(16, seed + 100);
    uint8_t cipher[16];
    AesEncryptBlock(key.data(), plain.data(), cipher);
    const uint8_t zeroIv[16] = {};
    Aes128 aes;
    AesInitDecrypt(aes, key.data(), zeroIv);
    uint8_t a[16], b[16];
    std::memcpy(a, cipher, 16);
    std::memcpy(b, cipher, 16);
    // The copy keeps the untouched state, so the instruction path starts from the same key
    // schedule and chain as the table path.
    Aes128 copy = aes;
    AesDecryptCbcTables(aes, a, 16);
    EXPECT_EQ(plain, std::vector<uint8_t>(a, a + 16));
    // The instruction path is checked only where the processor offers it, while the table path is
    // always checked.
    if (AesHardwareAvailable()) {
      AesDecryptCbcHardware(copy, b, 16);
      EXPECT_EQ(plain, std::vector<uint8_t>(b, b + 16));
    }
  }
}

}  // namespace
}  // namespace crypt_test
