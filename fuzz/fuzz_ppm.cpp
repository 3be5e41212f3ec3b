// PPM blocks from arbitrary bytes: a block parameter header (made valid, or taken as it comes
// with only the pool size bounded), then arbitrary coder bytes; decoding stops at -1 or after
// a bounded output, and a second block may continue the model. Decoding in runs must give the
// bytes of single calls. Inputs with the top bit of the
// first byte set also go through the packer's encoder and must decode to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pack/PpmEncoder.h"
#include "unpack/PpmDecoder.h"

namespace {

constexpr size_t kMaxOutput = 1 << 16;

class SpanInput : public PpmInput {
 public:
  SpanInput(const uint8_t* d, size_t n) : data(d), size(n) {}
  uint8_t NextByte() override { return pos < size ? data[pos++] : 0; }
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

// Copies the header with the memory byte bounded to 1 or 2 MiB, so a block cannot ask for
// 256 MiB; `makeValid` also forces a new model of order 2 or more.
std::vector<uint8_t> Header(const uint8_t* data, size_t size, bool makeValid, size_t& used) {
  std::vector<uint8_t> out;
  used = 0;
  if (size == 0) return out;
  uint8_t flags = data[used++];
  if (makeValid) {
    flags |= 0xA0;
    if ((flags & 0x1F) == 0) flags |= 1;
  }
  out.push_back(flags);
  if (flags & 0x20) out.push_back(used < size ? data[used++] & 1 : 0);
  return out;
}

// Every block is decoded twice, byte by byte and in runs of changing room that stop at the
// escape byte; both must give the same bytes and end the same way.
void DecodeBlocks(const uint8_t* data, size_t size) {
  PpmDecoder single, runs;
  int32_t escape = 2, runsEscape = 2;
  size_t pos = 0;
  for (int block = 0; block < 3 && pos < size; ++block) {
    size_t used;
    std::vector<uint8_t> stream = Header(data + pos, size - pos, block == 0, used);
    pos += used;
    size_t budget = size - pos;
    if (block == 0 && budget > 1) budget = budget / 2 + 1;  // leave bytes for a second block
    stream.insert(stream.end(), data + pos, data + pos + budget);
    pos += budget;
    SpanInput in(stream.data(), stream.size());
    SpanInput runsIn(stream.data(), stream.size());
    bool usable = single.StartBlock(in, escape);
    if (usable != runs.StartBlock(runsIn, runsEscape) || escape != runsEscape) abort();
    if (!usable) continue;
    std::vector<int32_t> bytes;
    for (size_t n = 0; n < kMaxOutput; ++n) {
      int32_t c = single.DecodeByte();
      bytes.push_back(c);
      if (c < 0) break;
      if (c > 255) abort();
      if (c == escape && n % 7 == 0) break;  // end some blocks early, like an (escape, 0)
    }
    std::vector<int32_t> fromRuns;
    uint8_t out[64];
    for (uint32_t room = 1; fromRuns.size() < bytes.size(); room = room % 61 + 3) {
      size_t left = bytes.size() - fromRuns.size();
      uint32_t take = room < left ? room : uint32_t(left);
      uint32_t stored = 0;
      int32_t r = runs.DecodeRun(out, take, escape, stored);
      if (stored > take) abort();
      fromRuns.insert(fromRuns.end(), out, out + stored);
      if (r == PpmDecoder::kRunPaused) {
        if (stored == 0) abort();
        continue;
      }
      if (r >= 0 && r != escape) abort();
      size_t at = fromRuns.size();
      fromRuns.push_back(r);
      if (r < 0 || at % 7 == 0) break;
    }
    if (fromRuns != bytes || in.pos != runsIn.pos) abort();
  }
}

void RoundTrip(const uint8_t* data, size_t size) {
  if (size < 2) return;
  PpmEncodeOptions options;
  options.order = 2 + data[0] % 63;
  options.memoryMb = 1;
  options.minMatch = data[0] & 0x40 ? 32 : 0;  // short repeats become matches
  options.keepSmaller = false;
  const uint8_t* body = data + 1;
  size_t n = size - 1 < kMaxOutput ? size - 1 : kMaxOutput;
  PpmEncoder encoder;
  std::vector<uint8_t> packed;
  if (!encoder.EncodeEntry(body, n, options, packed)) abort();
  PpmDecoder decoder;
  SpanInput in(packed.data(), packed.size());
  int32_t escape = 2;
  if (!decoder.StartBlock(in, escape)) abort();
  size_t got = 0;
  for (;;) {
    int32_t c = decoder.DecodeByte();
    if (c < 0) abort();
    if (c == escape) {
      int32_t e = decoder.DecodeByte();
      if (e == PpmEncoder::kEndEntry) break;
      if (e == PpmEncoder::kMatch) {
        uint32_t distance = 0;
        for (int i = 0; i < 3; ++i) distance = distance << 8 | uint32_t(decoder.DecodeByte());
        int32_t length = decoder.DecodeByte();
        if (length < 0 || distance + 2 > got) abort();
        for (int32_t i = 0; i < length + 32; ++i, ++got)
          if (got >= n || body[got] != body[got - distance - 2]) abort();
        continue;
      }
      if (e != PpmEncoder::kLiteralEscape) abort();
    }
    if (got >= n || body[got] != c) abort();
    ++got;
  }
  if (got != n || in.pos != packed.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 0x80)
    RoundTrip(data + 1, size - 1);
  else
    DecodeBlocks(data + 1, size - 1);
  return 0;
}
