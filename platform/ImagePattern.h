// The byte patterns that the module searches for in its own file, and how they are kept out of
// the module's image.
//
// The module's file is its image, then an optional translation block, then the archive. Both
// searches (the archive marker, the translation block marker) stop at the first match, so
// neither pattern may stand anywhere in the module's image: the search would find the module's
// own constant and never the real block after it.
//
// So such a pattern is kept masked (every byte XORed with kPatternMask) and revealed into the
// caller's buffer at run time. The mask is read through a volatile, so the compiler can fold the
// plain bytes neither back into a constant array nor into the immediates of wide compares. The
// build checks every module image for both patterns (scripts/check_image_patterns.py); this
// header is what keeps that check green whatever the compiler, flags or build type.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kPatternMask = 0xA5;

template <size_t N>
struct MaskedPattern {
  static constexpr size_t kSize = N;
  uint8_t masked[N];
};

// Evaluated at compile time only: the plain bytes are an argument, never an object in the image.
template <size_t N>
constexpr MaskedPattern<N> MaskPattern(const uint8_t (&plain)[N]) {
  MaskedPattern<N> out{};
  for (size_t i = 0; i < N; ++i) out.masked[i] = static_cast<uint8_t>(plain[i] ^ kPatternMask);
  return out;
}

// The one run-time source of the mask (see above for why it is volatile).
inline volatile uint8_t gPatternMask = kPatternMask;

// Writes the pattern's N plain bytes to out.
template <size_t N>
inline void RevealPattern(const MaskedPattern<N>& pattern, uint8_t* out) {
  const uint8_t mask = gPatternMask;
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(pattern.masked[i] ^ mask);
}

// The archive marker: the archive starts with these 7 bytes.
constexpr MaskedPattern<7> kArchiveMarker = MaskPattern<7>({'K', 'i', 'v', '!', 0x1A, 0x07, 0x00});
// The translation block starts with this marker (13 bytes, no terminator).
constexpr MaskedPattern<13> kTranslationMarker =
    MaskPattern<13>({'*', '*', '*', 'm', 'e', 's', 's', 'a', 'g', 'e', 's', '*', '*'});
