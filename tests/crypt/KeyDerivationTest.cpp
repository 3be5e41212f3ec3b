// Key derivation against vectors computed independently (make_kdf_vectors.py), the SHA-1
// variant of older archives at the seed lengths where it matters, the four-slot cache, and
// the decryption context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypt/KeyDerivation.h"
#include "crypt/SecureWipe.h"
#include "crypt/Sha1.h"
#include "tests/crypt/CryptTestSupport.h"
#include "tests/crypt/KdfVectors.h"

namespace crypt_test {
namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> out(n);
  // Byte i is (i * 37 + 11) mod 256: 11, 48, 85, ...
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 37 + 11);
  return out;
}

class KeyDerivationTest : public ::testing::Test {
 protected:
  // The derived-key cache is wiped before and after each test, so cache hits and computation
  // counts never carry over between tests.
  void SetUp() override { WipeDerivedKeyCache(); }
  void TearDown() override {
    WipeDerivedKeyCache();
    // Restores the hardware SHA-1 selection that the block-size test switches off.
    Sha1UseHardware(true);
  }
};

TEST_F(KeyDerivationTest, PasswordsWithAndWithoutSaltMatchTheVectors) {
  for (const PasswordVector& v : kPasswordVectors) {
    DecryptContext context;
    // Unsalted vectors pass a null salt.
    DeriveKey(context, v.password, v.salted ? kVectorSalt : nullptr, v.keepHashInput, false);
    EXPECT_EQ(0, std::memcmp(v.key, context.key, 16))
        << v.password << " salted " << v.salted << " keep " << v.keepHashInput;
    EXPECT_EQ(0, std::memcmp(v.iv, context.iv, 16))
        << v.password << " salted " << v.salted << " keep " << v.keepHashInput;
    // The derived IV is also loaded as the AES chain value, and the context is set for decryption.
    EXPECT_EQ(0, std::memcmp(v.iv, context.aes.chain, 16));
    EXPECT_EQ(1, context.aes.decrypting);
  }
}

TEST_F(KeyDerivationTest, SeedsAroundTheBlockSizeMatchTheVectorsOnBothTransforms) {
  for (bool hardware : {false, true}) {
    // The hardware pass is skipped where the SHA instructions are absent; the portable pass always
    // runs.
    if (hardware && !Sha1HardwareAvailable()) continue;
    Sha1UseHardware(hardware);
    for (const SeedVector& v : kSeedVectors) {
      std::vector<uint8_t> seed = Pattern(v.seedLength);
      uint8_t key[16], iv[16];
      ComputeDerivedKeyFromSeed(seed.data(), seed.size(), v.keepHashInput, key, iv);
      EXPECT_EQ(0, std::memcmp(v.key, key, 16)) << v.seedLength << " keep " << v.keepHashInput;
      EXPECT_EQ(0, std::memcmp(v.iv, iv, 16)) << v.seedLength << " keep " << v.keepHashInput;
    }
  }
}

TEST_F(KeyDerivationTest, TheVariantMattersOnlyPastOneBlockOfSeed) {
  // The vectors themselves show the rule: 64 bytes give one key either way; 100 and 128
  // bytes (a 60-character password with salt) give different keys.
  for (size_t i = 0; i < sizeof kSeedVectors / sizeof kSeedVectors[0]; i += 2) {
    const SeedVector& keep = kSeedVectors[i];
    const SeedVector& change = kSeedVectors[i + 1];
    ASSERT_EQ(keep.seedLength, change.seedLength);
    const bool same = std::memcmp(keep.key, change.key, 16) == 0;
    // Keys must match exactly when the seed fits one 64-byte block: length 64 gives one key, 100
    // and 128 give two.
    EXPECT_EQ(keep.seedLength <= 64, same) << keep.seedLength;
  }
}

TEST_F(KeyDerivationTest, EqualRequestsDeriveOnceAndAFifthReplacesTheOldest) {
  const uint8_t saltA[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t saltB[8] = {1, 2, 3, 4, 5, 6, 7, 9};
  DecryptContext c;
  const uint32_t start = DerivedKeyComputations();
  DeriveKey(c, "one", saltA, true, false);
  // The second identical request is served from the cache, so the count rises by only one.
  DeriveKey(c, "one", saltA, true, false);
  EXPECT_EQ(start + 1, DerivedKeyComputations());
  // Salt state, salt bytes, the flag and the password's case keep entries apart.
  DeriveKey(c, "one", nullptr, true, false);
  DeriveKey(c, "one", saltB, true, false);
  DeriveKey(c, "one", saltA, false, false);
  // After the three distinct requests the cache holds four entries, all of them with the first one
  // still present.
  EXPECT_EQ(start + 4, DerivedKeyComputations());
  DeriveKey(c, "One", saltA, true, false);  // the fifth: replaces ("one", saltA, true)
  EXPECT_EQ(start + 5, DerivedKeyComputations());
  DeriveKey(c, "one", nullptr, true, false);  // still cached
  EXPECT_EQ(start + 5, DerivedKeyComputations());
  // The oldest entry was evicted by the fifth request, so this request is derived again.
  DeriveKey(c, "one", saltA, true, false);  // gone: derived again
  EXPECT_EQ(start + 6, DerivedKeyComputations());
}

TEST_F(KeyDerivationTest, CachedKeysAreTheDerivedOnes) {
  DecryptContext first, second, unsalted;
  DeriveKey(first, "password", kVectorSalt, true, false);
  DeriveKey(second, "password", kVectorSalt, true, false);
  DeriveKey(unsalted, "password", nullptr, true, false);
  EXPECT_EQ(0, std::memcmp(first.key, second.key, 16));
  EXPECT_EQ(0, std::memcmp(first.iv, second.iv, 16));
  // A cache hit also restores the same AES round keys, not just key and IV.
  EXPECT_EQ(0, std::memcmp(first.aes.roundKeys, second.aes.roundKeys, sizeof first.aes.roundKeys));
  EXPECT_NE(0, std::memcmp(first.key, unsalted.key, 16));
}

TEST_F(KeyDerivationTest, EmptyPasswordOrSkipLeavesTheContextAlone) {
  DecryptContext c;
  DeriveKey(c, "password", nullptr, true, false);
  // A byte copy of the whole context, compared after the calls that must change nothing.
  const DecryptContext before = c;
  const uint32_t count = DerivedKeyComputations();
  DeriveKey(c, "", nullptr, true, false);
  DeriveKey(c, nullptr, nullptr, true, false);
  // An empty password, a null password and the last argument set each return without deriving or
  // touching the context.
  DeriveKey(c, "other", nullptr, true, true);
  EXPECT_EQ(count, DerivedKeyComputations());
  EXPECT_EQ(0, std::memcmp(&before, &c, sizeof c));
}

TEST_F(KeyDerivationTest, OnlyTheFirst127CharactersCount) {
  const std::string base(127, 'x');
  DecryptContext a, b;
  DeriveKey(a, base.c_str(), nullptr, true, false);
  // 129 characters give the same key as the first 127 alone.
  DeriveKey(b, (base + "yz").c_str(), nullptr, true, false);
  EXPECT_EQ(0, std::memcmp(a.key, b.key, 16));
}

TEST_F(KeyDerivationTest, DecryptCbcCountsWholeBlocksOnly) {
  DecryptContext c;
  DeriveKey(c, "password", nullptr, true, false);
  std::vector<uint8_t> data(40, 0xAB);
  EXPECT_EQ(0, DecryptCbc(c, data.data(), 0));
  EXPECT_EQ(0, DecryptCbc(c, data.data(), -16));
  // Zero length, a negative length and null data each return 0 and decrypt nothing, so data[0]
  // keeps 0xAB.
  EXPECT_EQ(0, DecryptCbc(c, nullptr, 32));
  EXPECT_EQ(0xAB, data[0]);
  // 40 bytes hold two whole 16-byte blocks: 32 are decrypted, and the last 8 are left as they
  // were.
  EXPECT_EQ(32, DecryptCbc(c, data.data(), 40));
  EXPECT_EQ(0xAB, data[39]);
}

TEST_F(KeyDerivationTest, WipingAllSecretsEmptiesTheCache) {
  DecryptContext c;
  DeriveKey(c, "password", nullptr, true, false);
  const uint32_t count = DerivedKeyComputations();
  // WipeAllSecrets also empties the derived-key cache, so the same request counts one more
  // derivation.
  WipeAllSecrets();
  DeriveKey(c, "password", nullptr, true, false);
  EXPECT_EQ(count + 1, DerivedKeyComputations());
}

}  // namespace
}  // namespace crypt_test
