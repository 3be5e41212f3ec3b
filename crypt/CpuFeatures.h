// The processor features that choose the faster paths of the checksum, the hash and the
// cipher. The one place that asks the processor: every path choice goes through CpuHas.
#pragma once
#include <cstdint>

enum CpuFeature : uint32_t {
  kCpuSse2 = 1u << 0,
  kCpuSsse3 = 1u << 1,
  kCpuSse41 = 1u << 2,
  kCpuCarrylessMultiply = 1u << 3,
  kCpuAes = 1u << 4,
  kCpuSha = 1u << 5,
};

// True when the processor has every feature of `features` (CpuFeature values or-ed
// together); CpuHas(0) is true. Asks the processor once per process. Always false for a
// non-empty set on processors other than x86.
bool CpuHas(uint32_t features);
