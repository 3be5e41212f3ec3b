// The portable SHA-1 block transforms: 80 rounds over a circle of 16 schedule words. Both the
// hashing and the instruction path's fallback build on them.
#include "crypt/Sha1.h"

#include "platform/Endian.h"

namespace {

// Every call rotates by 1, 5 or 30, so the shift by 32 - n stays below 32.
inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The 80 rounds over a circle of 16 schedule words w; afterwards w holds W[64..79].
inline void Rounds(uint32_t state[5], uint32_t w[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
// Slot t & 15 holds W[t - 16] until it is overwritten, and t + 13, t + 8 and t + 2 are t - 3, t -
// 8 and t - 14 mod 16. So W[t] = rol(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16], 1), and after round 79
// slot j holds W[64 + j].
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
  // The majority of b, c and d.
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
  // Writes the final circle back little-endian, word i at bytes 4i to 4i + 3. This is the changed
  // block that the SHA-1 variant leaves in the caller's data.
  for (int i = 0; i < 16; ++i) StoreLe32(block + 4 * i, w[i]);
}
