// PPM block throughput at order 6 with a 16 MiB pool on ~20 MB of C headers (the packer's
// default choice of match escapes for repeats of 48 bytes or more), against bzip2
// (-9 / -d) and xz (-6 / -d) run as child processes on the same file in the same run. The
// peers' time is their CPU time (user + system, from the child usage counters), ours is the
// benchmark's CPU time. Last, the two decoders run in alternating rounds and the median ratio
// is printed: the figure to hold against the target.
//
//   bench_ppm [--benchmark_...]   (corpus and peer files go to $TMPDIR or /tmp)
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "pack/PpmEncoder.h"
#include "unpack/PpmDecoder.h"

namespace {

constexpr size_t kCorpusSize = 20u << 20;
constexpr int kOrder = 6;
constexpr uint32_t kMemoryMb = 16;

std::string WorkDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv-bench-ppm";
  mkdir(dir.c_str(), 0755);
  return dir;
}

void AppendHeaders(const std::string& dir, std::vector<uint8_t>& out, int depth) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (out.size() >= kCorpusSize) return;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) && depth < 6) {
      AppendHeaders(path, out, depth + 1);
    } else if (S_ISREG(st.st_mode) && name.size() > 2 &&
               name.compare(name.size() - 2, 2, ".h") == 0) {
      FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) continue;
      uint8_t buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
      std::fclose(f);
    }
  }
}

struct Corpus {
  std::vector<uint8_t> text;
  std::vector<uint8_t> packed;
  std::vector<uint8_t> output;
  std::string textPath;
  std::string dir;
  // measured results, bytes per CPU second and compressed sizes
  double ppmDecode = 0, ppmEncode = 0, bzDecode = 0, bzEncode = 0, xzDecode = 0, xzEncode = 0;
  size_t bzSize = 0, xzSize = 0;
};

Corpus& TheCorpus() {
  static Corpus* corpus = [] {
    auto* c = new Corpus;
    for (int round = 0; round < 8 && c->text.size() < kCorpusSize; ++round) {
      size_t before = c->text.size();
      AppendHeaders("/usr/include", c->text, 0);
      if (c->text.size() == before) break;
    }
    if (c->text.size() > kCorpusSize) c->text.resize(kCorpusSize);
    c->dir = WorkDir();
    c->textPath = c->dir + "/headers.txt";
    FILE* f = std::fopen(c->textPath.c_str(), "wb");
    if (f) {
      std::fwrite(c->text.data(), 1, c->text.size(), f);
      std::fclose(f);
    }
    PpmEncoder encoder;
    PpmEncodeOptions options;
    options.order = kOrder;
    options.memoryMb = kMemoryMb;
    encoder.EncodeEntry(c->text.data(), c->text.size(), options, c->packed);
    c->output.resize(c->text.size());
    return c;
  }();
  return *corpus;
}

class BufferInput : public PpmInput {
 public:
  explicit BufferInput(const std::vector<uint8_t>& data) : bytes(data) {}
  uint8_t NextByte() override { return pos < bytes.size() ? bytes[pos++] : 0; }
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
};

double ChildCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

size_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

// One decode of the packed corpus into c.output, as the extractor takes the data: literals in
// runs up to the escape byte into its window, matches copied from it. Returns the bytes made.
size_t DecodePpmOnce(Corpus& c) {
  PpmDecoder decoder;
  BufferInput in(c.packed);
  int32_t escape = 2;
  if (!decoder.StartBlock(in, escape)) return 0;
  size_t produced = 0;
  uint8_t* out = c.output.data();
  for (;;) {
    uint32_t stored = 0;
    int32_t b = decoder.DecodeRun(out + produced, uint32_t(c.output.size() - produced), escape,
                                  stored);
    produced += stored;
    if (b != escape) break;
    int32_t e = decoder.DecodeByte();
    if (e == PpmEncoder::kMatch) {
      uint32_t distance = 0;
      for (int i = 0; i < 3; ++i) distance = distance << 8 | uint32_t(decoder.DecodeByte());
      uint32_t length = uint32_t(decoder.DecodeByte()) + 32;
      distance += 2;
      if (distance > produced || produced + length > c.output.size()) break;
      for (uint32_t i = 0; i < length; ++i, ++produced) out[produced] = out[produced - distance];
      continue;
    }
    if (e != PpmEncoder::kLiteralEscape || produced == c.output.size()) break;
    out[produced++] = uint8_t(b);
  }
  return produced;
}

void PpmDecode(benchmark::State& state) {
  Corpus& c = TheCorpus();
  size_t produced = 0;
  for (auto _ : state) {
    produced = DecodePpmOnce(c);
    benchmark::DoNotOptimize(produced);
  }
  if (produced != c.text.size() || c.output != c.text) state.SkipWithError("decoded data differs");
  state.SetBytesProcessed(int64_t(state.iterations() * c.text.size()));
  state.counters["packed"] = double(c.packed.size());
  state.counters["bits/byte"] = 8.0 * double(c.packed.size()) / double(c.text.size());
}

void PpmEncode(benchmark::State& state) {
  Corpus& c = TheCorpus();
  for (auto _ : state) {
    PpmEncoder encoder;
    PpmEncodeOptions options;
    options.order = kOrder;
    options.memoryMb = kMemoryMb;
    std::vector<uint8_t> out;
    out.reserve(c.packed.size() + 64);
    encoder.EncodeEntry(c.text.data(), c.text.size(), options, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * c.text.size()));
}

// The CPU seconds a shell command's children take.
double PeerSeconds(const std::string& command) {
  double before = ChildCpuSeconds();
  if (std::system(command.c_str()) != 0) return -1;
  return ChildCpuSeconds() - before;
}

std::string Bzip2DecodeCommand(const Corpus& c) {
  return "bzip2 -d -c '" + c.dir + "/headers.bz2' > /dev/null";
}

// Runs a shell command per iteration and reports its CPU time as the iteration time.
void Peer(benchmark::State& state, const std::string& command, const std::string& output) {
  for (auto _ : state) {
    double seconds = PeerSeconds(command);
    if (seconds < 0) {
      state.SkipWithError(command.c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * TheCorpus().text.size()));
  if (!output.empty()) state.counters["packed"] = double(FileSize(output));
}

void Bzip2Encode(benchmark::State& state) {
  Corpus& c = TheCorpus();
  Peer(state, "bzip2 -9 -c '" + c.textPath + "' > '" + c.dir + "/headers.bz2'",
       c.dir + "/headers.bz2");
}
void Bzip2Decode(benchmark::State& state) {
  Corpus& c = TheCorpus();
  Peer(state, Bzip2DecodeCommand(c), "");
}
void XzEncode(benchmark::State& state) {
  Corpus& c = TheCorpus();
  Peer(state, "xz -6 -T1 -c '" + c.textPath + "' > '" + c.dir + "/headers.xz'",
       c.dir + "/headers.xz");
}
void XzDecode(benchmark::State& state) {
  Corpus& c = TheCorpus();
  Peer(state, "xz -d -T1 -c '" + c.dir + "/headers.xz' > /dev/null", "");
}

// Collects the rates so the summary can give the ratios.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    Corpus& c = TheCorpus();
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      double seconds = run.GetAdjustedCPUTime() * 1e-9 *
                       (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
      std::string name = run.benchmark_name();
      bool manual = name.find("manual_time") != std::string::npos;
      if (manual) seconds = run.GetAdjustedRealTime() * 1e-9 *
                            (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
      double rate = seconds > 0 ? double(c.text.size()) / seconds : 0;
      if (name.rfind("PpmDecode", 0) == 0) c.ppmDecode = rate;
      if (name.rfind("PpmEncode", 0) == 0) c.ppmEncode = rate;
      if (name.rfind("Bzip2Decode", 0) == 0) c.bzDecode = rate;
      if (name.rfind("Bzip2Encode", 0) == 0) c.bzEncode = rate;
      if (name.rfind("XzDecode", 0) == 0) c.xzDecode = rate;
      if (name.rfind("XzEncode", 0) == 0) c.xzEncode = rate;
    }
  }
};

// Our decoder and bzip2 -d in alternating rounds, each timed in CPU time: a burst of load on
// the shared machine then falls on both alike, and the median of the per-round ratios is the
// figure to hold against the target (the benchmarks above run each for a while on its own).
void CompareInRounds(int rounds) {
  Corpus& c = TheCorpus();
  const std::string bzip2 = Bzip2DecodeCommand(c);
  std::vector<double> ours, peer, ratio;
  for (int r = 0; r < rounds; ++r) {
    double t0 = ThreadSeconds();
    size_t produced = DecodePpmOnce(c);
    double t1 = ThreadSeconds();
    double p = PeerSeconds(bzip2);
    if (produced != c.text.size() || p <= 0) {
      std::printf("\nalternating rounds failed\n");
      return;
    }
    ours.push_back(t1 - t0);
    peer.push_back(p);
    ratio.push_back(p / (t1 - t0));
  }
  const double mb = double(c.text.size()) / 1e6;
  std::printf("%d alternating rounds, medians: ppm %.1f MB/s, bzip2 -d %.1f MB/s, ppm / bzip2 = "
              "%.2f (target 0.6)\n",
              rounds, mb / Median(ours), mb / Median(peer), Median(ratio));
}

}  // namespace

BENCHMARK(Bzip2Encode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(XzEncode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PpmEncode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PpmDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Bzip2Decode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(XzDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Corpus& c = TheCorpus();
  std::printf("corpus: %zu bytes of headers; PPM order %d, %u MiB pool\n", c.text.size(), kOrder,
              kMemoryMb);
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  c.bzSize = FileSize(c.dir + "/headers.bz2");
  c.xzSize = FileSize(c.dir + "/headers.xz");
  auto mbs = [](double r) { return r / 1e6; };
  std::printf("\nsizes:  ppm %zu  bzip2 -9 %zu  xz -6 %zu  (ppm / xz = %.3f)\n", c.packed.size(),
              c.bzSize, c.xzSize, c.xzSize ? double(c.packed.size()) / double(c.xzSize) : 0.0);
  std::printf("decode: ppm %.1f MB/s  bzip2 -d %.1f MB/s  xz -d %.1f MB/s  (ppm / bzip2 = %.2f)\n",
              mbs(c.ppmDecode), mbs(c.bzDecode), mbs(c.xzDecode),
              c.bzDecode > 0 ? c.ppmDecode / c.bzDecode : 0.0);
  std::printf("encode: ppm %.1f MB/s  bzip2 -9 %.1f MB/s  xz -6 %.1f MB/s\n", mbs(c.ppmEncode),
              mbs(c.bzEncode), mbs(c.xzEncode));
  if (c.bzSize > 0) CompareInRounds(7);
  benchmark::Shutdown();
  return 0;
}
