// AES-128 CBC decryption with the AES instructions of x86 processors. Chosen at run time;
// the file builds without them (the functions carry their own target attribute), so the
// 32-bit module still runs on processors that lack them.
#include "crypt/Aes128.h"
#include "crypt/CpuFeatures.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KIV_AES_HARDWARE 1
#include <immintrin.h>
#endif

#if KIV_AES_HARDWARE

bool AesHardwareAvailable() { return CpuHas(kCpuAes | kCpuSse41); }

namespace {

__attribute__((target("aes,sse4.1"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("aes,sse4.1"))) inline void Store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

// CBC decryption has no chain between the block decryptions themselves: eight blocks go
// through the rounds side by side, and only the final XOR needs the previous cipher block.
__attribute__((target("aes,sse4.1")))
size_t AesDecryptCbcHardware(Aes128& aes, uint8_t* data, size_t length) {
  const size_t whole = length / 16 * 16;
  __m128i k[11];
  for (int r = 0; r < 11; ++r) k[r] = Load(aes.roundKeys[r]);
  __m128i chain = Load(aes.chain);
  size_t at = 0;
  for (; at + 128 <= whole; at += 128) {
    uint8_t* p = data + at;
    __m128i c[8], s[8];
    for (int i = 0; i < 8; ++i) {
      c[i] = Load(p + 16 * i);
      s[i] = _mm_xor_si128(c[i], k[0]);
    }
    for (int r = 1; r < 10; ++r) {
      for (int i = 0; i < 8; ++i) s[i] = _mm_aesdec_si128(s[i], k[r]);
    }
    for (int i = 0; i < 8; ++i) s[i] = _mm_aesdeclast_si128(s[i], k[10]);
    Store(p, _mm_xor_si128(s[0], chain));
    for (int i = 1; i < 8; ++i) Store(p + 16 * i, _mm_xor_si128(s[i], c[i - 1]));
    chain = c[7];
  }
  for (; at < whole; at += 16) {
    uint8_t* p = data + at;
    const __m128i c = Load(p);
    __m128i s = _mm_xor_si128(c, k[0]);
    for (int r = 1; r < 10; ++r) s = _mm_aesdec_si128(s, k[r]);
    s = _mm_aesdeclast_si128(s, k[10]);
    Store(p, _mm_xor_si128(s, chain));
    chain = c;
  }
  Store(aes.chain, chain);
  // The round keys leave no copy in registers or on the stack.
  for (int r = 0; r < 11; ++r) k[r] = _mm_setzero_si128();
  __asm__ __volatile__("" : : "r"(k) : "memory");
  return whole;
}

#else

bool AesHardwareAvailable() { return false; }
size_t AesDecryptCbcHardware(Aes128& aes, uint8_t* data, size_t length) {
  return AesDecryptCbcTables(aes, data, length);
}

#endif
