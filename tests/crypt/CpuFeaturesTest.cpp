#include "crypt/CpuFeatures.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuFeatures, EmptySetIsAlwaysPresent) { EXPECT_TRUE(CpuHas(0)); }

#if defined(__x86_64__) || defined(__i386__)

// Each feature against the compiler's own query of the processor, which the module does not
// link but the tests may.
TEST(CpuFeatures, AgreesWithTheCompilersQuery) {
  __builtin_cpu_init();
  struct Case {
    const char* name;
    CpuFeature feature;
    bool present;
  };
  const Case cases[] = {
      {"sse2", kCpuSse2, __builtin_cpu_supports("sse2") != 0},
      {"ssse3", kCpuSsse3, __builtin_cpu_supports("ssse3") != 0},
      {"sse4.1", kCpuSse41, __builtin_cpu_supports("sse4.1") != 0},
      {"pclmul", kCpuCarrylessMultiply, __builtin_cpu_supports("pclmul") != 0},
      {"aes", kCpuAes, __builtin_cpu_supports("aes") != 0},
      {"sha", kCpuSha, __builtin_cpu_supports("sha") != 0},
  };
  uint32_t all = 0;
  bool allPresent = true;
  for (const Case& c : cases) {
    EXPECT_EQ(CpuHas(c.feature), c.present) << c.name;
    all |= c.feature;
    allPresent = allPresent && c.present;
  }
  // A set is present only when every member is.
  EXPECT_EQ(CpuHas(all), allPresent);
}

#if defined(__x86_64__)
TEST(CpuFeatures, Sse2IsPartOfEvery64BitProcessor) { EXPECT_TRUE(CpuHas(kCpuSse2)); }
#endif

#else

TEST(CpuFeatures, NoFeaturesOffX86) { EXPECT_FALSE(CpuHas(kCpuSse2)); }

#endif

}  // namespace
