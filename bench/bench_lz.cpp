// LZ (method 2.9) decoding throughput on ~48 MB of C headers and x86 libraries, packed at
// -m3 by our encoder, against zlib's inflate and libdeflate on the same corpus packed at
// level 6, in the same run. All three decode into a memory buffer of the unpacked size and
// report unpacked bytes per second. Encoding speed and sizes (levels 1, 3, 5 against zlib -6)
// are measured for information on a 12 MB part of the corpus. Last, the three decoders run in
// alternating rounds and the median ratios are printed: the figures to hold against the targets.
//
//   bench_lz [--benchmark_...]
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "pack/LzEncoder.h"
#include "unpack/LzDecoder.h"

namespace {

constexpr size_t kHeaderBytes = 38u << 20;
constexpr size_t kCodeBytes = 10u << 20;
constexpr size_t kEncodeSample = 12u << 20;

void AppendFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  uint8_t buf[65536];
  size_t n;
  while (out.size() < limit && (n = std::fread(buf, 1, sizeof(buf), f)) > 0)
    out.insert(out.end(), buf, buf + std::min(n, limit - out.size()));
  std::fclose(f);
}

void AppendTree(const std::string& dir, std::vector<uint8_t>& out, size_t limit,
                const char* suffix, int depth) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  const size_t suffixLength = std::strlen(suffix);
  for (const std::string& name : names) {
    if (out.size() >= limit) return;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) && depth < 8) {
      AppendTree(path, out, limit, suffix, depth + 1);
    } else if (S_ISREG(st.st_mode) && name.size() > suffixLength &&
               name.compare(name.size() - suffixLength, suffixLength, suffix) == 0) {
      AppendFile(path, out, limit);
    }
  }
}

struct Corpus {
  std::vector<uint8_t> data;
  std::vector<uint8_t> kiv;      // -m3, one entry
  std::vector<uint8_t> zlib;     // level 6
  std::vector<uint8_t> deflate;  // libdeflate level 6
};

const Corpus& GetCorpus() {
  static Corpus* corpus = nullptr;
  if (corpus) return *corpus;
  corpus = new Corpus;
  std::vector<uint8_t>& data = corpus->data;
  AppendTree("/usr/include", data, kHeaderBytes, ".h", 0);
  const size_t codeLimit = data.size() + kCodeBytes;
  AppendTree("/usr/lib/gcc/x86_64-w64-mingw32", data, codeLimit, ".dll", 0);
  AppendTree("/usr/lib/gcc/i686-w64-mingw32", data, codeLimit, ".dll", 0);
  AppendTree("/usr/lib/wine", data, codeLimit, ".dll", 0);
  AppendTree("/usr/lib/x86_64-linux-gnu", data, codeLimit, ".so", 0);

  LzEncodeOptions options;
  options.level = 3;
  LzEncoder encoder(options);
  EncodeLzEntry(encoder, data.data(), data.size(), false, corpus->kiv);

  uLongf zlibSize = compressBound(data.size());
  corpus->zlib.resize(zlibSize);
  compress2(corpus->zlib.data(), &zlibSize, data.data(), data.size(), 6);
  corpus->zlib.resize(zlibSize);

  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  corpus->deflate.resize(libdeflate_deflate_compress_bound(c, data.size()));
  corpus->deflate.resize(
      libdeflate_deflate_compress(c, data.data(), data.size(), corpus->deflate.data(),
                                  corpus->deflate.size()));
  libdeflate_free_compressor(c);
  std::fprintf(stderr, "corpus %zu bytes; -m3 %zu (%.2f%%), zlib -6 %zu (%.2f%%), libdeflate -6 %zu\n",
               data.size(), corpus->kiv.size(), 100.0 * corpus->kiv.size() / data.size(),
               corpus->zlib.size(), 100.0 * corpus->zlib.size() / data.size(),
               corpus->deflate.size());
  return *corpus;
}

// Packed bytes from memory, unpacked bytes into a buffer.
class BufferIo : public UnpackIo {
 public:
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    const size_t n = std::min<size_t>(size_t(count), packed->size() - readPos);
    std::memcpy(buffer, packed->data() + readPos, n);
    readPos += n;
    return int32_t(n);
  }
  void WriteUnpackedData(const uint8_t* data, size_t size) override {
    const size_t n = std::min(size, output.size() - written);
    std::memcpy(output.data() + written, data, n);
    written += n;
  }
  const std::vector<uint8_t>* packed = nullptr;
  size_t readPos = 0;
  std::vector<uint8_t> output;
  size_t written = 0;
};

// One decode of the whole corpus by each decoder, into the given buffer or io.
void DecodeKivOnce(const Corpus& corpus, BufferIo& io, LzDecoder& decoder) {
  io.readPos = 0;
  io.written = 0;
  decoder.unpackedTarget = int64_t(corpus.data.size());
  decoder.Unpack(29, false);
}

void InflateZlibOnce(const Corpus& corpus, std::vector<uint8_t>& out) {
  uLongf size = out.size();
  uncompress(out.data(), &size, corpus.zlib.data(), corpus.zlib.size());
  benchmark::DoNotOptimize(out.data());
}

void DecodeLibdeflateOnce(const Corpus& corpus, libdeflate_decompressor* d,
                          std::vector<uint8_t>& out) {
  libdeflate_deflate_decompress(d, corpus.deflate.data(), corpus.deflate.size(), out.data(),
                                out.size(), nullptr);
  benchmark::DoNotOptimize(out.data());
}

// Our decoder with its own window, reading the -m3 stream and writing into a corpus-sized buffer.
struct KivDecoding {
  explicit KivDecoding(const Corpus& corpus) : decoder(&io) {
    io.packed = &corpus.kiv;
    io.output.resize(corpus.data.size());
    decoder.AttachWindow(nullptr);
  }
  BufferIo io;
  LzDecoder decoder;
};

void BM_DecodeKivM3(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  KivDecoding kiv(corpus);
  for (auto _ : state) DecodeKivOnce(corpus, kiv.io, kiv.decoder);
  if (kiv.io.written != corpus.data.size() ||
      std::memcmp(kiv.io.output.data(), corpus.data.data(), corpus.data.size()) != 0)
    state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.data.size()));
}
BENCHMARK(BM_DecodeKivM3)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_InflateZlib(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  std::vector<uint8_t> out(corpus.data.size());
  for (auto _ : state) InflateZlibOnce(corpus, out);
  if (out != corpus.data) state.SkipWithError("inflated data differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.data.size()));
}
BENCHMARK(BM_InflateZlib)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_DecodeLibdeflate(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  std::vector<uint8_t> out(corpus.data.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) DecodeLibdeflateOnce(corpus, d, out);
  libdeflate_free_decompressor(d);
  if (out != corpus.data) state.SkipWithError("decompressed data differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.data.size()));
}
BENCHMARK(BM_DecodeLibdeflate)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The three decoders in alternating rounds, each timed in thread CPU time: load on the shared
// machine then falls on all three alike, and the median of the per-round ratios is the figure
// to compare with the targets (the benchmarks above run each decoder for seconds on its own,
// so a burst of load can skew their ratio by 10% or more).
void CompareInRounds(int rounds) {
  const Corpus& corpus = GetCorpus();
  KivDecoding run(corpus);
  std::vector<uint8_t> out(corpus.data.size());
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<double> kiv, zlib, deflate, toZlib, toDeflate;
  for (int r = 0; r < rounds; ++r) {
    double t0 = ThreadSeconds();
    DecodeKivOnce(corpus, run.io, run.decoder);
    double t1 = ThreadSeconds();
    InflateZlibOnce(corpus, out);
    double t2 = ThreadSeconds();
    DecodeLibdeflateOnce(corpus, d, out);
    double t3 = ThreadSeconds();
    kiv.push_back(t1 - t0);
    zlib.push_back(t2 - t1);
    deflate.push_back(t3 - t2);
    toZlib.push_back((t2 - t1) / (t1 - t0));
    toDeflate.push_back((t3 - t2) / (t1 - t0));
  }
  libdeflate_free_decompressor(d);
  const double mb = double(corpus.data.size()) / 1e6;
  std::printf(
      "\n%d alternating rounds, medians: kiv -m3 %.0f MB/s, zlib %.0f MB/s, libdeflate %.0f "
      "MB/s\nkiv / zlib = %.2f (target 1.5), kiv / libdeflate = %.2f (target 0.7)\n",
      rounds, mb / Median(kiv), mb / Median(zlib), mb / Median(deflate), Median(toZlib),
      Median(toDeflate));
}

void BM_EncodeKiv(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  const size_t n = std::min(kEncodeSample, corpus.data.size());
  LzEncodeOptions options;
  options.level = int(state.range(0));
  LzEncoder encoder(options);
  std::vector<uint8_t> packed;
  for (auto _ : state) {
    packed.clear();
    EncodeLzEntry(encoder, corpus.data.data(), n, false, packed);
  }
  state.counters["ratio%"] = 100.0 * double(packed.size()) / double(n);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_EncodeKiv)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EncodeZlib6(benchmark::State& state) {
  const Corpus& corpus = GetCorpus();
  const size_t n = std::min(kEncodeSample, corpus.data.size());
  std::vector<uint8_t> packed(compressBound(n));
  uLongf size = 0;
  for (auto _ : state) {
    size = packed.size();
    compress2(packed.data(), &size, corpus.data.data(), n, 6);
  }
  state.counters["ratio%"] = 100.0 * double(size) / double(n);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_EncodeZlib6)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  CompareInRounds(15);
  benchmark::Shutdown();
  return 0;
}
