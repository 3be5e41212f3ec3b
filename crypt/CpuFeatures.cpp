// Asks the processor for its features with the identification instruction directly: the
// compiler's own feature query brings a whole model table and a start-up routine for a
// handful of bits.
#include "crypt/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define KIV_CPU_X86 1
#endif

#if KIV_CPU_X86

namespace {

enum Register { kEbx, kEcx, kEdx };

// Where the identification instruction reports each feature: leaf (sub-leaf 0), register,
// bit.
struct FeatureBit {
  CpuFeature feature;
  unsigned leaf;
  Register reg;
  unsigned bit;
};

constexpr FeatureBit kFeatureBits[] = {
    {kCpuSse2, 1, kEdx, bit_SSE2},
    {kCpuSsse3, 1, kEcx, bit_SSSE3},
    {kCpuSse41, 1, kEcx, bit_SSE4_1},
    {kCpuCarrylessMultiply, 1, kEcx, bit_PCLMUL},
    {kCpuAes, 1, kEcx, bit_AES},
    {kCpuSha, 7, kEbx, bit_SHA},
};

uint32_t QueryFeatures() {
  uint32_t found = 0;
  for (const FeatureBit& f : kFeatureBits) {
    unsigned regs[3] = {0, 0, 0};
    unsigned eax = 0;
    // __get_cpuid_count fails (returns 0) for a leaf above the processor's highest.
    if (__get_cpuid_count(f.leaf, 0, &eax, &regs[kEbx], &regs[kEcx], &regs[kEdx]) == 0) continue;
    if ((regs[f.reg] & f.bit) != 0) found |= f.feature;
  }
  return found;
}

}  // namespace

bool CpuHas(uint32_t features) {
  static const uint32_t found = QueryFeatures();
  return (found & features) == features;
}

#else

bool CpuHas(uint32_t features) { return features == 0; }

#endif
