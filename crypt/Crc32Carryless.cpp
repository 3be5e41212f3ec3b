// CRC-32 by carry-less multiplication (x86-64 with PCLMULQDQ): the data is folded 64 bytes at
// a time into four 128-bit lanes, the lanes into one, and the remainder is reduced to 32 bits
// with a Barrett step. Gives exactly the register of the table-driven update.
#include "crypt/Crc32.h"
#include "crypt/CpuFeatures.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KIV_CRC_CARRYLESS 1
#include <immintrin.h>
#endif

#if KIV_CRC_CARRYLESS

namespace {

// Constants for the reflected polynomial: x^(n) mod P for the fold distances, shifted for the
// reflected bit order, then P' and mu for the final reduction.
constexpr long long kFold512Low = 0x154442bd4;   // fold by 4 x 128 bits
constexpr long long kFold512High = 0x1c6e41596;
constexpr long long kFold128Low = 0x1751997d0;   // fold by 128 bits
constexpr long long kFold128High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;       // 64 to 32 bits
constexpr long long kPolynomial = 0x1db710641;   // P'
constexpr long long kBarrettMu = 0x1f7011641;

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

bool CrcCarrylessAvailable() { return CpuHas(kCpuCarrylessMultiply | kCpuSse2); }

__attribute__((target("pclmul,sse2")))
uint32_t UpdateCrcCarryless(uint32_t crc, const void* data, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  if (length < 64) return UpdateCrcSliced(crc, p, length);

  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  length -= 64;

  __m128i k = _mm_set_epi64x(kFold512High, kFold512Low);
  while (length >= 64) {
    x1 = Fold(x1, k, Load(p));
    x2 = Fold(x2, k, Load(p + 16));
    x3 = Fold(x3, k, Load(p + 32));
    x4 = Fold(x4, k, Load(p + 48));
    p += 64;
    length -= 64;
  }

  k = _mm_set_epi64x(kFold128High, kFold128Low);
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  while (length >= 16) {
    x1 = Fold(x1, k, Load(p));
    p += 16;
    length -= 16;
  }

  // 128 to 64 bits.
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);

  // 64 to 32 bits.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, 0, 0);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), _mm_set_epi64x(0, kFold64), 0x00);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), x2);

  // Barrett reduction to the 32-bit register.
  const __m128i barrett = _mm_set_epi64x(kBarrettMu, kPolynomial);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), barrett, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  crc = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));

  return UpdateCrcSliced(crc, p, length);
}

#else  // no carry-less multiply on this target

bool CrcCarrylessAvailable() { return false; }

uint32_t UpdateCrcCarryless(uint32_t crc, const void* data, size_t length) {
  return UpdateCrcSliced(crc, data, length);
}

#endif
