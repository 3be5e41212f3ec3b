#include "crypt/KeyDerivation.h"

#include <cstring>
#include "crypt/SecureWipe.h"
#include "crypt/Sha1.h"
#include "platform/CodePage.h"
#include "platform/Types.h"

namespace {

constexpr size_t kCacheSlots = 4;
// The IV takes one byte every 16384 rounds.
constexpr uint32_t kIvStep = kKeyDerivationRounds / 16;
// The longest seed: 127 UTF-16 units and the salt.
constexpr size_t kMaxSeed = 2 * (kPasswordCapacity - 1) + kKeySaltSize;

struct DerivedKeyCache {
  struct Slot {
    uint8_t key[16];
    uint8_t iv[16];
    char password[kPasswordCapacity];
    bool used;
    bool saltPresent;
    uint8_t salt[kKeySaltSize];
    bool keepHashInput;
  } slots[kCacheSlots];
  size_t nextSlot;
};

DerivedKeyCache cache;
// Passwords and keys of the cache are secrets like any other: WipeAllSecrets clears them too.
SecretRegion cacheRegion(&cache, sizeof cache);
uint32_t computations = 0;

void DigestToKey(const uint32_t digest[5], uint8_t key[16]) {
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) key[4 * w + b] = static_cast<uint8_t>(digest[w] >> (8 * b));
  }
}

// The IV byte of a round: the low 8 bits of the fifth word of the digest so far.
uint8_t IvByte(const Sha1& context) {
  Sha1 copy = context;
  uint32_t digest[5];
  Sha1Final(copy, digest);
  const uint8_t byte = static_cast<uint8_t>(digest[4]);
  SecureWipe(digest, sizeof digest);
  return byte;
}

// The literal form: two updates a round, the seed changed where the variant changes it.
void DeriveLiteral(uint8_t* seed, size_t seedLength, bool keepHashInput, uint8_t key[16],
                   uint8_t iv[16]) {
  Sha1 context;
  Sha1Init(context);
  for (uint32_t i = 0; i < kKeyDerivationRounds; ++i) {
    Sha1Update(context, seed, seedLength, keepHashInput);
    uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                          static_cast<uint8_t>(i >> 16)};
    Sha1Update(context, counter, 3, keepHashInput);
    if (i % kIvStep == 0) iv[i / kIvStep] = IvByte(context);
  }
  uint32_t digest[5];
  Sha1Final(context, digest);
  DigestToKey(digest, key);
  SecureWipe(digest, sizeof digest);
}

// The same bytes hashed in batches of whole blocks: used whenever the seed cannot change
// (keepHashInput, or a seed no longer than one block, which never holds a whole block of its
// own past the context's buffer).
void DeriveBatched(const uint8_t* seed, size_t seedLength, uint8_t key[16], uint8_t iv[16]) {
  constexpr size_t kBatch = 4096;
  uint8_t batch[kBatch + kMaxSeed + 3 + 64];
  Sha1 context;
  Sha1Init(context);
  size_t fill = 0;
  uint64_t total = 0;
  auto hashWholeBlocks = [&]() {
    const size_t blocks = fill / 64;
    if (blocks == 0) return;
    if (Sha1UsingHardware()) {
      Sha1TransformHardware(context.state, batch, blocks);
    } else {
      for (size_t b = 0; b < blocks; ++b) Sha1TransformPortable(context.state, batch + 64 * b);
    }
    const size_t rest = fill - blocks * 64;
    std::memmove(batch, batch + blocks * 64, rest);
    fill = rest;
  };
  auto settle = [&]() {
    // The context as the literal form would have it: whole blocks hashed, the rest buffered.
    hashWholeBlocks();
    context.bitCount = total * 8;
    std::memcpy(context.buffer, batch, fill);
  };
  for (uint32_t i = 0; i < kKeyDerivationRounds; ++i) {
    std::memcpy(batch + fill, seed, seedLength);
    fill += seedLength;
    batch[fill++] = static_cast<uint8_t>(i);
    batch[fill++] = static_cast<uint8_t>(i >> 8);
    batch[fill++] = static_cast<uint8_t>(i >> 16);
    total += seedLength + 3;
    if (i % kIvStep == 0) {
      settle();
      iv[i / kIvStep] = IvByte(context);
    } else if (fill >= kBatch) {
      hashWholeBlocks();
    }
  }
  settle();
  uint32_t digest[5];
  Sha1Final(context, digest);
  DigestToKey(digest, key);
  SecureWipe(digest, sizeof digest);
  SecureWipe(batch, sizeof batch);
}

bool SlotMatches(const DerivedKeyCache::Slot& slot, const char* password, const uint8_t* salt,
                 bool keepHashInput) {
  if (!slot.used || std::strcmp(slot.password, password) != 0) return false;
  if (slot.keepHashInput != keepHashInput) return false;
  if ((salt != nullptr) != slot.saltPresent) return false;
  return salt == nullptr || std::memcmp(slot.salt, salt, kKeySaltSize) == 0;
}

}  // namespace

void ComputeDerivedKeyFromSeed(uint8_t* seed, size_t seedLength, bool keepHashInput,
                               uint8_t key[16], uint8_t iv[16]) {
  ++computations;
  if ((keepHashInput || seedLength <= 64) && seedLength <= kMaxSeed) {
    DeriveBatched(seed, seedLength, key, iv);
  } else {
    DeriveLiteral(seed, seedLength, keepHashInput, key, iv);
  }
}

void ComputeDerivedKey(const char* password, const uint8_t* salt, bool keepHashInput,
                       uint8_t key[16], uint8_t iv[16]) {
  // The password as UTF-16 (at most 127 characters), each unit low byte first, then the salt.
  char narrow[kPasswordCapacity];
  const size_t length = strnlen(password, sizeof narrow - 1);
  std::memcpy(narrow, password, length);
  narrow[length] = 0;
  WideChar wide[kPasswordCapacity];
  if (!ToWide(narrow, wide, kPasswordCapacity)) wide[0] = 0;
  wide[kPasswordCapacity - 1] = 0;
  uint8_t seed[kMaxSeed];
  size_t seedLength = 0;
  for (size_t k = 0; wide[k] != 0; ++k) {
    seed[seedLength++] = static_cast<uint8_t>(wide[k]);
    seed[seedLength++] = static_cast<uint8_t>(wide[k] >> 8);
  }
  if (salt != nullptr) {
    std::memcpy(seed + seedLength, salt, kKeySaltSize);
    seedLength += kKeySaltSize;
  }
  ComputeDerivedKeyFromSeed(seed, seedLength, keepHashInput, key, iv);
  SecureWipe(narrow, sizeof narrow);
  SecureWipe(wide, sizeof wide);
  SecureWipe(seed, sizeof seed);
}

void DeriveKey(DecryptContext& context, const char* password, const uint8_t* salt,
               bool keepHashInput, bool skip) {
  if (password == nullptr || password[0] == 0 || skip) return;
  // The cache compares the password as it is stored: cut to 127 bytes.
  char cut[kPasswordCapacity];
  const size_t length = strnlen(password, sizeof cut - 1);
  std::memcpy(cut, password, length);
  cut[length] = 0;

  bool found = false;
  for (const DerivedKeyCache::Slot& slot : cache.slots) {
    if (SlotMatches(slot, cut, salt, keepHashInput)) {
      std::memcpy(context.key, slot.key, 16);
      std::memcpy(context.iv, slot.iv, 16);
      found = true;
      break;
    }
  }
  if (!found) {
    ComputeDerivedKey(cut, salt, keepHashInput, context.key, context.iv);
    DerivedKeyCache::Slot& slot = cache.slots[cache.nextSlot];
    std::memcpy(slot.key, context.key, 16);
    std::memcpy(slot.iv, context.iv, 16);
    std::memcpy(slot.password, cut, sizeof cut);
    slot.used = true;
    slot.saltPresent = salt != nullptr;
    if (salt != nullptr) std::memcpy(slot.salt, salt, kKeySaltSize);
    else std::memset(slot.salt, 0, kKeySaltSize);
    slot.keepHashInput = keepHashInput;
    cache.nextSlot = (cache.nextSlot + 1) % kCacheSlots;
  }
  SecureWipe(cut, sizeof cut);
  AesInitDecrypt(context.aes, context.key, context.iv);
}

int64_t DecryptCbc(DecryptContext& context, uint8_t* buffer, int64_t length) {
  if (buffer == nullptr || length <= 0) return 0;
  return static_cast<int64_t>(AesDecryptCbc(context.aes, buffer, static_cast<size_t>(length)));
}

void WipeDerivedKeyCache() {
  SecureWipe(&cache, sizeof cache);
}

uint32_t DerivedKeyComputations() { return computations; }
