// The SHA-1 block transform with the SHA instructions of x86 processors. Chosen at run time;
// the file builds without them (the functions carry their own target attribute).
#include "crypt/Sha1.h"
#include "crypt/CpuFeatures.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KIV_SHA1_HARDWARE 1
#include <immintrin.h>
#endif

#if KIV_SHA1_HARDWARE

// The rounds need the SHA extension, SSSE3 for the byte shuffle and SSE4.1 for the final word
// extract.
bool Sha1HardwareAvailable() { return CpuHas(kCpuSha | kCpuSse41 | kCpuSsse3); }

// Four rounds of group g (function g / 5) with the message words m[g & 3]; the schedule for
// group g + 4 is made in the same slot while it is still ahead.
#define KIV_SHA1_GROUP(g)                                                           \
  {                                                                                 \
    const __m128i wk = (g) == 0 ? _mm_add_epi32(e, m[0])                            \
                                : _mm_sha1nexte_epu32(eSaved, m[(g) & 3]);          \
    eSaved = abcd;                                                                  \
    abcd = _mm_sha1rnds4_epu32(abcd, wk, (g) / 5);                                  \
    if ((g) + 4 <= 19) {                                                            \
      m[(g) & 3] = _mm_sha1msg2_epu32(                                              \
          _mm_xor_si128(_mm_sha1msg1_epu32(m[(g) & 3], m[((g) + 1) & 3]),           \
                        m[((g) + 2) & 3]),                                          \
          m[((g) + 3) & 3]);                                                        \
    }                                                                               \
  }

__attribute__((target("sha,sse4.1,ssse3")))
void Sha1TransformHardware(uint32_t state[5], const uint8_t* blocks, size_t count) {
  // Reverses all 16 bytes of a lane, so each big-endian message word becomes a native one and word
  // 0 lands in the top element, the order the SHA instructions take.
  const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // Shuffle 0x1B reverses the four words, putting a in the top element; e likewise sits in the top
  // element of its own register.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abcdStart = abcd;
    const __m128i eStart = e;
    __m128i m[4];
    for (int i = 0; i < 4; ++i) {
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                              order);
    }
    // Group 0 adds e to its words directly. Each later group's sha1nexte derives the next e from
    // the abcd saved before the previous group.
    __m128i eSaved = abcd;
    // Groups 0 to 4 use round function 0, groups 5 to 9 use function 1, and so on (g / 5). The
    // schedule is not extended after group 15, since groups 16 to 19 use words that are already
    // made.
    KIV_SHA1_GROUP(0) KIV_SHA1_GROUP(1) KIV_SHA1_GROUP(2) KIV_SHA1_GROUP(3)
    KIV_SHA1_GROUP(4) KIV_SHA1_GROUP(5) KIV_SHA1_GROUP(6) KIV_SHA1_GROUP(7)
    KIV_SHA1_GROUP(8) KIV_SHA1_GROUP(9) KIV_SHA1_GROUP(10) KIV_SHA1_GROUP(11)
    KIV_SHA1_GROUP(12) KIV_SHA1_GROUP(13) KIV_SHA1_GROUP(14) KIV_SHA1_GROUP(15)
    KIV_SHA1_GROUP(16) KIV_SHA1_GROUP(17) KIV_SHA1_GROUP(18) KIV_SHA1_GROUP(19)
    e = _mm_sha1nexte_epu32(eSaved, eStart);
    // Together with the sha1nexte of eStart just above, this adds the block's starting state back,
    // as every SHA-1 block ends.
    abcd = _mm_add_epi32(abcd, abcdStart);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

#undef KIV_SHA1_GROUP

#else

bool Sha1HardwareAvailable() { return false; }
void Sha1TransformHardware(uint32_t state[5], const uint8_t* blocks, size_t count) {
  // The count blocks lie one after another, 64 bytes apart.
  for (; count > 0; --count, blocks += 64) Sha1TransformPortable(state, blocks);
}

#endif
