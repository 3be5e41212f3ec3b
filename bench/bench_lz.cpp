// LZ decoding speed against zlib's inflate on the same data in the same run.
// The packed LZ stream comes from a small greedy matcher here (the packer has no LZ encoder):
// one block, Huffman code lengths from the token counts, literals and long matches.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "tests/unpack/LzStreamForTests.h"
#include "unpack/LzDecoder.h"

namespace {

using namespace lztest;

std::vector<uint8_t> MakeText(size_t size) {
  static const char* words[] = {"the ", "archive ", "module ", "extracts ", "entry ", "data ",
                                "window ", "filter ", "of ", "and ", "to ", "a ", "in ",
                                "decoder ", "block ", "table ", "length ", "distance ", "\n",
                                "setup ", "folder ", "file ", "with ", "is ", "for "};
  std::mt19937 rng(2026);
  std::vector<uint8_t> out;
  out.reserve(size + 32);
  while (out.size() < size) {
    uint32_t r = rng() % 1000;
    if (r < 30) {
      std::string n = std::to_string(rng() % 100000) + " ";
      out.insert(out.end(), n.begin(), n.end());
    } else {
      const char* w = words[(r * r / 1000) % 25];
      out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    }
  }
  out.resize(size);
  return out;
}

struct Token {
  uint32_t length;  // 0: literal
  uint32_t distance;
  uint8_t literal;
};

std::vector<Token> Tokenize(const std::vector<uint8_t>& data) {
  std::vector<Token> tokens;
  std::vector<int64_t> head(1 << 16, -1);
  size_t i = 0;
  auto hash = [&](size_t p) {
    return ((data[p] << 16 | data[p + 1] << 8 | data[p + 2]) * 2654435761u) >> 16;
  };
  while (i < data.size()) {
    uint32_t best = 0, bestDistance = 0;
    if (i + 3 < data.size()) {
      uint32_t h = hash(i);
      int64_t candidate = head[h];
      head[h] = static_cast<int64_t>(i);
      if (candidate >= 0 && i - candidate < 0x3F0000) {
        uint32_t distance = static_cast<uint32_t>(i - candidate);
        uint32_t n = 0;
        while (i + n < data.size() && n < 255 && data[candidate + n] == data[i + n]) ++n;
        uint32_t bonus = (distance >= 0x2000) + (distance >= 0x40000);
        if (n >= 4 + bonus) {
          best = n;
          bestDistance = distance;
        }
      }
    }
    if (best) {
      tokens.push_back({best, bestDistance, 0});
      i += best;
    } else {
      tokens.push_back({0, 0, data[i]});
      ++i;
    }
  }
  return tokens;
}

// Huffman code lengths of at most 15 bits (counts are flattened until they fit).
std::vector<uint8_t> CodeLengths(std::vector<uint64_t> counts) {
  size_t n = counts.size();
  for (;;) {
    std::vector<uint8_t> lengths(n, 0);
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    std::vector<int> parent(2 * n, -1);
    int next = static_cast<int>(n);
    for (size_t s = 0; s < n; ++s) {
      if (counts[s]) queue.push({counts[s], static_cast<int>(s)});
    }
    if (queue.size() == 1) {
      lengths[queue.top().second] = 1;
      return lengths;
    }
    while (queue.size() > 1) {
      Node a = queue.top();
      queue.pop();
      Node b = queue.top();
      queue.pop();
      parent[a.second] = next;
      parent[b.second] = next;
      queue.push({a.first + b.first, next++});
    }
    uint32_t longest = 0;
    for (size_t s = 0; s < n; ++s) {
      if (!counts[s]) continue;
      uint32_t depth = 0;
      for (int p = static_cast<int>(s); parent[p] >= 0; p = parent[p]) ++depth;
      lengths[s] = static_cast<uint8_t>(depth);
      longest = std::max(longest, depth);
    }
    if (longest <= 15) return lengths;
    for (auto& c : counts) c = c ? (c >> 1) | 1 : 0;
  }
}

std::vector<uint8_t> PackLz(const std::vector<uint8_t>& data) {
  std::vector<Token> tokens = Tokenize(data);
  std::vector<uint64_t> mainCounts(299, 0), distanceCounts(60, 0), lowCounts(17, 0);
  mainCounts[256] = 1;
  for (const Token& t : tokens) {
    if (!t.length) {
      ++mainCounts[t.literal];
      continue;
    }
    uint32_t bonus = (t.distance >= 0x2000) + (t.distance >= 0x40000);
    uint32_t coded = t.length - bonus - 3, slot = 27;
    while (kLengthBase[slot] > coded) --slot;
    ++mainCounts[271 + slot];
    uint32_t v = t.distance - 1, d = 59;
    while (kDistanceBase[d] > v) --d;
    ++distanceCounts[d];
    if (d > 9) ++lowCounts[(v - kDistanceBase[d]) & 15];
  }
  LzCodeLengths lengths;
  lengths.main = CodeLengths(mainCounts);
  lengths.distance = CodeLengths(distanceCounts);
  lengths.low = CodeLengths(lowCounts);
  lengths.repeat.assign(28, 0);
  LzStreamWriter s;
  s.BlockHeader(lengths);
  for (const Token& t : tokens) {
    if (t.length) {
      s.Match(t.length, t.distance);
    } else {
      s.Literal(t.literal);
    }
  }
  s.EndEntry(true);
  if (s.failed || s.expected != data) return {};
  return s.Packed();
}

class CountingIo : public UnpackIo {
 public:
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    size_t n = std::min(static_cast<size_t>(count), packed->size() - pos);
    std::memcpy(buffer, packed->data() + pos, n);
    pos += n;
    return static_cast<int32_t>(n);
  }
  void WriteUnpackedData(const uint8_t* data, size_t size) override {
    written += size;
    if (size) last = data[size - 1];
  }
  const std::vector<uint8_t>* packed = nullptr;
  size_t pos = 0;
  size_t written = 0;
  uint8_t last = 0;
};

struct Inputs {
  std::vector<uint8_t> data = MakeText(16 << 20);
  std::vector<uint8_t> lz = PackLz(data);
  std::vector<uint8_t> zlib;
  Inputs() {
    uLongf size = compressBound(data.size());
    zlib.resize(size);
    compress2(zlib.data(), &size, data.data(), data.size(), 6);
    zlib.resize(size);
  }
};

const Inputs& GetInputs() {
  static Inputs inputs;
  return inputs;
}

void BM_LzDecode(benchmark::State& state) {
  const Inputs& in = GetInputs();
  if (in.lz.empty()) {
    state.SkipWithError("stream not built");
    return;
  }
  CountingIo io;
  io.packed = &in.lz;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  for (auto _ : state) {
    io.pos = 0;
    io.written = 0;
    decoder.unpackedTarget = static_cast<int64_t>(in.data.size());
    decoder.Unpack(29, false);
    if (io.written != in.data.size()) state.SkipWithError("short output");
    benchmark::DoNotOptimize(io.last);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size()));
  state.counters["ratio"] = static_cast<double>(in.lz.size()) / in.data.size();
}

void BM_ZlibInflate(benchmark::State& state) {
  const Inputs& in = GetInputs();
  std::vector<uint8_t> out(in.data.size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, in.zlib.data(), in.zlib.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size()));
  state.counters["ratio"] = static_cast<double>(in.zlib.size()) / in.data.size();
}

BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
