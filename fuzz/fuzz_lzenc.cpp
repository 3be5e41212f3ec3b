// Round trips through the packer's LZ encoder and the extractor's decoder: the input picks a
// level and filter, is cut into one to three entries of a solid or non-solid run, and every
// entry must decode to exactly its bytes. More set-ups: the best level's entry encoder
// choosing between LZ and PPM per entry (with a low trial size so that small inputs switch;
// once more with the PPM order and memory chosen by trial, in pools small enough to overflow,
// entries that change between LZ and PPM at their pieces, and the match finder on a thread
// of its own), entries behind an x86-64 PE
// header whose code section covers them (the x86 filter on code ranges only), entries behind
// a bitmap or wave file header (the media filters, where their trial takes them) or grown
// into a table of counters (the block trial's delta). The RGB and audio filters are also
// forced on every entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pack/AutoEntryEncoder.h"
#include "pack/LzEncoder.h"
#include "unpack/LzDecoder.h"

namespace {

class Io : public UnpackIo {
 public:
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    size_t n = packed.size() - readPos;
    if (n > size_t(count)) n = size_t(count);
    if (n > 0) std::memcpy(buffer, packed.data() + readPos, n);
    readPos += n;
    return int32_t(n);
  }
  void WriteUnpackedData(const uint8_t* data, size_t size) override {
    out.insert(out.end(), data, data + size);
  }
  std::vector<uint8_t> packed;
  size_t readPos = 0;
  std::vector<uint8_t> out;
};

constexpr int kConfigs = 14;
constexpr int kAutoConfig = 8;
constexpr int kPeConfig = 9;
constexpr int kMediaConfig = 12;
constexpr int kAutoSearchConfig = 13;  // PPM order and memory by trial, in small pools
constexpr size_t kPeHeadSize = 0x200;
constexpr size_t kMediaHeadSize = 54;

struct VectorSink : PackedSink {
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
  }
  std::vector<uint8_t>* bytes = nullptr;
};

AutoEntryEncoder& AutoEncoder(bool search) {
  static std::unique_ptr<AutoEntryEncoder> encoders[2];
  std::unique_ptr<AutoEntryEncoder>& encoder = encoders[search];
  if (!encoder) {
    LzEncodeOptions lz;
    lz.level = 5;
    lz.blockTokens = 300;
    lz.matchThread = search;  // the tree on its own thread, as solid archives pack
    PpmEncodeOptions ppm;
    ppm.order = 4;
    ppm.memoryMb = 1;
    encoder.reset(new AutoEntryEncoder(lz, ppm));
    encoder->SetTrialMinimum(64);
    if (search) {
      // Pools of 1-2 MiB: solid entries often overflow the model and start a new one.
      PpmParameterLimits limits;
      limits.minMemoryMb = 1;
      limits.maxMemoryMb = 2;
      encoder->SearchPpmParameters(limits);
      encoder->SetPieceSwitching(true);
    }
  }
  return *encoder;
}

// An x86-64 PE header with one code section from kPeHeadSize to the end of the entry.
void PutPeHead(std::vector<uint8_t>& entry, size_t payload) {
  entry.assign(kPeHeadSize, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) entry[at + i] = uint8_t(v >> (8 * i));
  };
  entry[0] = 'M';
  entry[1] = 'Z';
  put32(0x3C, 0x40);
  put32(0x40, 0x00004550);
  put32(0x44, 0x8664 | (1u << 16));  // machine, one section
  put32(0x54, 0);                    // no optional header
  put32(0x58 + 16, uint32_t(payload));
  put32(0x58 + 20, uint32_t(kPeHeadSize));
  put32(0x58 + 36, 0x60000020);
}

// A 24-bit bitmap header (rows of `row` bytes, a multiple of 4) or, for an odd `shape`, a PCM
// wave header (1 to 4 channels of 8 or 16 bits), padded with a chunk to kMediaHeadSize, whose
// pixels or samples are the entry's payload.
void PutMediaHead(std::vector<uint8_t>& entry, size_t payload, uint8_t shape) {
  entry.assign(kMediaHeadSize, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) entry[at + i] = uint8_t(v >> (8 * i));
  };
  if (shape & 1) {
    const uint32_t channels = 1 + (shape >> 1) % 4, frame = channels * (shape & 0x20 ? 2 : 1);
    std::memcpy(&entry[0], "RIFF\0\0\0\0WAVEfmt ", 16);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, channels, 2);
    put(32, frame, 2);
    put(34, 8 * frame / channels, 2);
    std::memcpy(&entry[36], "pad \2\0\0\0", 8);
    std::memcpy(&entry[46], "data", 4);
    put(50, uint32_t(payload), 4);
    return;
  }
  const uint32_t width = 4 * (1 + shape / 2 % 64), row = width * 3;
  entry[0] = 'B';
  entry[1] = 'M';
  put(10, kMediaHeadSize, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, uint32_t(payload / row + 1), 4);
  put(26, 1, 2);
  put(28, 24, 2);
}

LzEncoder& EncoderFor(int config) {
  static std::unique_ptr<LzEncoder> encoders[kConfigs];
  if (!encoders[config]) {
    static const char* const filters[kConfigs] = {nullptr, nullptr, nullptr,  nullptr, nullptr,
                                                  "e8",    "e8e9",  "delta:3", nullptr, nullptr,
                                                  "rgb:12", "audio:2"};
    static const int levels[kConfigs] = {1, 2, 3, 4, 5, 3, 3, 2, 0, 0, 3, 2, 3, 0};
    LzEncodeOptions options;
    options.level = levels[config];
    options.blockTokens = 300;  // many blocks, so table changes and reuse are exercised
    if (filters[config]) ParseLzFilter(filters[config], options);
    encoders[config].reset(new LzEncoder(options));
    if (!encoders[config]->Allocate()) std::abort();
  }
  return *encoders[config];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int config = data[0] % kConfigs;
  const bool solid = (data[0] & 0x80) != 0;
  const size_t cut1 = size_t(data[1]) * (size - 3) / 255;
  const size_t cut2 = cut1 + size_t(data[2]) * (size - 3 - cut1) / 255;
  const uint8_t* payload = data + 3;
  const size_t bounds[4] = {0, cut1, cut2, size - 3};

  static Io io;
  // The PPM model lives on across non-solid starts, on both sides: each entry encoder that
  // keeps one needs a decoder of its own (the LZ-only set-ups share the first).
  static LzDecoder* decoders[2] = {};
  LzDecoder*& decoder = decoders[config == kAutoSearchConfig];
  if (!decoder) {
    decoder = new LzDecoder(&io);
    decoder->AttachWindow(nullptr);
  }
  std::vector<uint8_t> entry;
  VectorSink sink;
  sink.bytes = &io.packed;
  for (int e = 0; e < 3; ++e) {
    const bool entrySolid = solid && e > 0;
    const uint8_t* part = payload + bounds[e];
    size_t n = bounds[e + 1] - bounds[e];
    if (config == kMediaConfig && (data[2] & 0x40) != 0) {
      // A table of slowly moving 16-bit counters, stepped by the payload: large and smooth
      // enough for the block trial to take the delta filter.
      entry.clear();
      uint16_t counters[4] = {};
      for (size_t i = 0; i < n; ++i)
        for (int repeat = 0; repeat < 4; ++repeat)
          for (int k = 0; k < 4; ++k) {
            counters[k] = uint16_t(counters[k] + (part[i] >> (2 * k) & 3) + k);
            entry.push_back(uint8_t(counters[k]));
            entry.push_back(uint8_t(counters[k] >> 8));
          }
      part = entry.data();
      n = entry.size();
    } else if (config == kPeConfig || config == kMediaConfig) {
      if (config == kPeConfig)
        PutPeHead(entry, n);
      else
        PutMediaHead(entry, n, data[1]);
      entry.insert(entry.end(), part, part + n);
      part = entry.data();
      n = entry.size();
    }
    io.packed.clear();
    if (config == kAutoConfig || config == kAutoSearchConfig) {
      AutoEntryEncoder& encoder = AutoEncoder(config == kAutoSearchConfig);
      if (!encoder.BeginEntry(n, entrySolid, sink)) std::abort();
      if (config == kAutoSearchConfig) {
        // Pieces of 100, 301, 904 ... bytes: each may switch between LZ and PPM.
        for (size_t at = 0, piece = 100; at < n; piece = piece * 3 + 1) {
          const size_t k = piece < n - at ? piece : n - at;
          encoder.Encode(part + at, k, sink);
          at += k;
        }
      } else {
        encoder.Encode(part, n, sink);
      }
      encoder.FinishEntry(sink);
    } else {
      LzEncoder& encoder = EncoderFor(config == kPeConfig ? 2 : config);
      encoder.BeginEntry(entrySolid, n);
      // Pieces of varying size, as the archive builder hands them over; the first holds the
      // headers of an executable, or the header and the first samples of a media file.
      size_t at = 0, piece = config == kPeConfig ? kPeHeadSize : config == kMediaConfig ? n : 1;
      while (at < n) {
        const size_t k = piece < n - at ? piece : n - at;
        encoder.Encode(part + at, k, io.packed);
        at += k;
        piece = piece * 3 + 1;
      }
      encoder.FinishEntry(io.packed);
    }
    io.readPos = 0;
    io.out.clear();
    decoder->unpackedTarget = int64_t(n);
    decoder->Unpack(29, entrySolid);
    if (io.out.size() != n || (n > 0 && std::memcmp(io.out.data(), part, n) != 0)) std::abort();
  }
  return 0;
}
