// CRC-32 throughput: our update against zlib's crc32 on the same 100 MB buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypt/Crc32.h"

namespace {

constexpr size_t kBufferSize = 100 * 1000 * 1000;

// Built once on first use and shared by all three benchmarks; the fixed seed gives the same bytes
// on every run, and 100,000,000 is a multiple of 8, so no tail byte stays zero.
const std::vector<unsigned char>& Buffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> v(kBufferSize);
    std::mt19937_64 gen(12345);
    for (size_t i = 0; i + 8 <= v.size(); i += 8) {
      uint64_t r = gen();
      for (int k = 0; k < 8; ++k) v[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    return v;
  }();
  return buffer;
}

void BM_Crc32_Ours(benchmark::State& state) {
  const auto& buf = Buffer();
  for (auto _ : state) benchmark::DoNotOptimize(Crc32(buf.data(), buf.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_Crc32_OursSliced(benchmark::State& state) {
  const auto& buf = Buffer();
  // Starting the register at all ones and complementing the result is the standard CRC-32
  // convention, which zlib's crc32 also follows.
  for (auto _ : state) benchmark::DoNotOptimize(~UpdateCrcSliced(0xFFFFFFFFu, buf.data(), buf.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

void BM_Crc32_Zlib(benchmark::State& state) {
  const auto& buf = Buffer();
  for (auto _ : state) {
    // zlib takes at most a uInt per call; 100 MB fits.
    benchmark::DoNotOptimize(crc32(0L, buf.data(), static_cast<uInt>(buf.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}

}  // namespace

// Millisecond units suit one 100 MB pass per iteration.
BENCHMARK(BM_Crc32_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_OursSliced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);

// Supplies main, which reads the --benchmark flags and runs the three registered benchmarks.
BENCHMARK_MAIN();
