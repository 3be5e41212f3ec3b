#include "crypt/Sha1.h"

#include <cstring>
#include "crypt/SecureWipe.h"
#include "platform/Endian.h"

namespace {

inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The 80 rounds over a circle of 16 schedule words w; afterwards w holds W[64..79].
inline void Rounds(uint32_t state[5], uint32_t w[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
#define KIV_SHA1_W(t) (w[(t) & 15] = Rol(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t) & 15], 1))
#define KIV_SHA1_STEP(f, k, t, wt)                         \
  {                                                        \
    const uint32_t temp = Rol(a, 5) + (f) + e + (k) + (wt); \
    e = d;                                                 \
    d = c;                                                 \
    c = Rol(b, 30);                                        \
    b = a;                                                 \
    a = temp;                                              \
  }
  for (int t = 0; t < 16; ++t) KIV_SHA1_STEP((b & c) | (~b & d), 0x5A827999u, t, w[t]);
  for (int t = 16; t < 20; ++t) KIV_SHA1_STEP((b & c) | (~b & d), 0x5A827999u, t, KIV_SHA1_W(t));
  for (int t = 20; t < 40; ++t) KIV_SHA1_STEP(b ^ c ^ d, 0x6ED9EBA1u, t, KIV_SHA1_W(t));
  for (int t = 40; t < 60; ++t) KIV_SHA1_STEP((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, t, KIV_SHA1_W(t));
  for (int t = 60; t < 80; ++t) KIV_SHA1_STEP(b ^ c ^ d, 0xCA62C1D6u, t, KIV_SHA1_W(t));
#undef KIV_SHA1_STEP
#undef KIV_SHA1_W
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

// Chosen once, at the first Sha1Init: the SHA instructions where the processor has them.
int hardwareChoice = -1;
bool useHardware = false;

// A block of the context's own buffer, or of data that must not change.
inline void TransformKept(uint32_t state[5], const uint8_t* block) {
  if (useHardware) Sha1TransformHardware(state, block, 1);
  else Sha1TransformPortable(state, block);
}

}  // namespace

void Sha1TransformPortable(uint32_t state[5], const uint8_t block[64]) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = LoadBe32(block + 4 * i);
  Rounds(state, w);
}

void Sha1TransformInPlace(uint32_t state[5], uint8_t block[64]) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = LoadBe32(block + 4 * i);
  Rounds(state, w);
  for (int i = 0; i < 16; ++i) StoreLe32(block + 4 * i, w[i]);
}

void Sha1UseHardware(bool use) {
  hardwareChoice = use && Sha1HardwareAvailable() ? 1 : 0;
  useHardware = hardwareChoice == 1;
}

bool Sha1UsingHardware() {
  if (hardwareChoice < 0) Sha1UseHardware(true);
  return useHardware;
}

void Sha1Init(Sha1& context) {
  if (hardwareChoice < 0) Sha1UseHardware(true);
  context.state[0] = 0x67452301u;
  context.state[1] = 0xEFCDAB89u;
  context.state[2] = 0x98BADCFEu;
  context.state[3] = 0x10325476u;
  context.state[4] = 0xC3D2E1F0u;
  context.bitCount = 0;
}

void Sha1Update(Sha1& context, uint8_t* data, size_t length, bool keepHashInput) {
  size_t used = static_cast<size_t>(context.bitCount >> 3) & 63;
  context.bitCount += static_cast<uint64_t>(length) << 3;
  size_t i = 0;
  if (used + length >= 64) {
    i = 64 - used;
    std::memcpy(context.buffer + used, data, i);
    TransformKept(context.state, context.buffer);
    if (keepHashInput) {
      const size_t blocks = (length - i) / 64;
      if (blocks > 0 && useHardware) {
        Sha1TransformHardware(context.state, data + i, blocks);
        i += blocks * 64;
      }
      for (; i + 64 <= length; i += 64) Sha1TransformPortable(context.state, data + i);
    } else {
      // The caller's block itself serves as the schedule: it keeps W[64..79] afterwards.
      for (; i + 64 <= length; i += 64) Sha1TransformInPlace(context.state, data + i);
    }
    used = 0;
  }
  std::memcpy(context.buffer + used, data + i, length - i);
}

void Sha1Update(Sha1& context, const void* data, size_t length) {
  // With keepHashInput the data is only read.
  Sha1Update(context, static_cast<uint8_t*>(const_cast<void*>(data)), length, true);
}

void Sha1Final(Sha1& context, uint32_t digest[5]) {
  const uint64_t bits = context.bitCount;
  size_t used = static_cast<size_t>(bits >> 3) & 63;
  context.buffer[used++] = 0x80;
  if (used > 56) {
    std::memset(context.buffer + used, 0, 64 - used);
    TransformKept(context.state, context.buffer);
    used = 0;
  }
  std::memset(context.buffer + used, 0, 56 - used);
  for (int k = 0; k < 8; ++k) context.buffer[56 + k] = static_cast<uint8_t>(bits >> (56 - 8 * k));
  TransformKept(context.state, context.buffer);
  for (int k = 0; k < 5; ++k) digest[k] = context.state[k];
  SecureWipe(&context, sizeof context);
}
