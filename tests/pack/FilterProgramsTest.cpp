// The packer's filter programs: recognised as the standard programs, and, when interpreted,
// the same transform as the built-in routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "crypt/Crc32.h"
#include "pack/FilterPrograms.h"
#include "pack/LzFilterTransforms.h"
#include "unpack/FilterMachine.h"
#include "unpack/StandardFilters.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Run {
  bool completed = false;
  Bytes output;
};

// Prepares `code` (interpreted or recognised), then runs it over `input` as a filter record
// with registers R0, R1 and file offset `written` would.
Run RunProgram(const Bytes& code, bool interpret, const Bytes& input, uint32_t r0, uint64_t written,
               uint32_t r1 = 0) {
  FilterMachine machine;
  EXPECT_TRUE(machine.EnsureMemory());
  machine.SetStandardFiltersEnabled(!interpret);
  FilterProgram program;
  machine.PrepareProgram(code.data(), code.size(), program);
  EXPECT_EQ(program.commands->size() == 2 && (*program.commands)[0].opcode == FilterStandard,
            !interpret);
  program.initRegisters[0] = r0;
  program.initRegisters[1] = r1;
  program.initRegisters[3] = kFilterGlobalAddress;
  program.initRegisters[4] = static_cast<uint32_t>(input.size());
  InitFilterGlobals(program, static_cast<uint32_t>(input.size()), 3);
  program.initRegisters[5] = 3;
  SetFilterWrittenSize(program, written);
  machine.LoadMemory(0, input.data(), input.size());
  Run run;
  run.completed = machine.ExecuteFilter(program);
  const uint8_t* out = machine.Memory() + program.outputAddress;
  run.output.assign(out, out + program.outputSize);
  return run;
}

// Returns the native output.
Bytes ExpectSameTransform(uint32_t kind, const Bytes& input, uint32_t r0, uint64_t written,
                          uint32_t r1 = 0) {
  const Bytes& code = PackerFilterProgram(kind);
  Run native = RunProgram(code, false, input, r0, written, r1);
  Run interpreted = RunProgram(code, true, input, r0, written, r1);
  EXPECT_TRUE(native.completed);
  EXPECT_TRUE(interpreted.completed) << "kind " << kind << " size " << input.size();
  EXPECT_EQ(interpreted.output, native.output) << "kind " << kind << " size " << input.size()
                                               << " r0 " << r0 << " r1 " << r1 << " offset "
                                               << written;
  return native.output;
}

Bytes RandomBytes(std::mt19937& rng, size_t size) {
  Bytes d(size);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

// A 24-bit picture of `width` pixels a row, `stride` bytes a row (padding bytes 0): smooth
// colour gradients with some noise, the kind of data the RGB filter is for.
Bytes GradientImage(std::mt19937& rng, uint32_t width, uint32_t height, uint32_t stride) {
  Bytes d(size_t(stride) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &d[size_t(y) * stride + 3 * x];
      p[0] = static_cast<uint8_t>(x * 2 + y + rng() % 3);
      p[1] = static_cast<uint8_t>(x + y * 3 + rng() % 3);
      p[2] = static_cast<uint8_t>(200 - x - y + rng() % 3);
    }
  return d;
}

Bytes RandomCode(std::mt19937& rng, size_t size) {
  Bytes d(size);
  for (auto& b : d) {
    uint32_t r = rng();
    b = (r % 6 == 0) ? static_cast<uint8_t>(0xE8 + (r >> 8) % 2) : static_cast<uint8_t>(r >> 16);
    if (r % 11 == 0) b = 0;      // operands near 0 and of high byte 0 or 0xFF
    if (r % 13 == 0) b = 0xFF;
  }
  return d;
}

Bytes ReadSomeBinary() {
  const char* candidates[] = {"/proc/self/exe", "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll"};
  for (const char* path : candidates) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) continue;
    Bytes data(0x3BFFF);
    size_t n = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    data.resize(n);
    if (n > 0x10000) return data;
  }
  return {};
}

// `size` bytes of interleaved PCM: `channels` channels of `bytesPerSample`-byte samples (8-bit
// unsigned around 128, 16-bit signed little-endian), each channel a sine of the given period
// and amplitude with its own phase.
Bytes SineWave(size_t size, uint32_t channels, uint32_t bytesPerSample, uint32_t period,
               uint32_t amplitude) {
  Bytes d(size);
  const size_t frame = size_t(channels) * bytesPerSample;
  for (size_t i = 0; i < size; ++i) {
    const size_t n = i / frame;
    const uint32_t c = static_cast<uint32_t>(i % frame / bytesPerSample);
    const double phase = 6.283185307179586 * (double(n) / period + c * 0.15);
    const int32_t v = static_cast<int32_t>(std::lround(amplitude * std::sin(phase)));
    if (bytesPerSample == 1)
      d[i] = static_cast<uint8_t>(128 + v);
    else
      d[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * (i % bytesPerSample)));
  }
  return d;
}

TEST(FilterPrograms, HaveStandardLengthChecksumAndCrc) {
  // The packer makes five of the seven standard programs, each with the table's signature.
  int made = 0;
  for (const StandardFilterSignature& s : kStandardFilters) {
    const Bytes& code = PackerFilterProgram(s.kind);
    if (s.kind == StandardItanium || s.kind == StandardUpcase) {
      EXPECT_TRUE(code.empty()) << s.kind;
      continue;
    }
    ++made;
    ASSERT_EQ(code.size(), s.length) << s.kind;
    EXPECT_EQ(Crc32(code.data(), code.size()), s.crc);
    uint8_t x = 0;
    for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
    EXPECT_EQ(code[0], x);
    EXPECT_EQ(FindStandardFilter(code.data(), code.size()), s.kind);
  }
  EXPECT_EQ(made, 5);
}

TEST(FilterPrograms, FarJumpsLeaveTheProgram) {
  // The programs end with jumps 127 commands ahead; the prepared commands, the ones parsed
  // from the free bits included, must stay below that.
  for (uint32_t kind : {StandardE8, StandardE8E9, StandardDelta, StandardRgb, StandardAudio}) {
    const Bytes& code = PackerFilterProgram(kind);
    FilterMachine machine;
    machine.SetStandardFiltersEnabled(false);
    FilterProgram program;
    machine.PrepareProgram(code.data(), code.size(), program);
    EXPECT_LT(program.commands->size(), 128u) << kind;
    EXPECT_GT(program.commands->size(), 10u) << kind;
  }
}

TEST(FilterPrograms, X86InterpretedMatchesBuiltinOnRandomCode) {
  std::mt19937 rng(99);
  const size_t sizes[] = {0, 1, 4, 5, 6, 9, 10, 64, 1000, 0x3BFFF};
  const uint64_t offsets[] = {0, 1, 0x12345, 0x7FFFFFF0, 0xFFFFFFF0, 0x1FFFFFF00ull};
  for (size_t size : sizes) {
    for (uint64_t offset : offsets) {
      if (size == 0x3BFFF && offset != 0x12345) continue;  // keep the run short
      Bytes code = RandomCode(rng, size);
      ExpectSameTransform(StandardE8, code, 0, offset);
      ExpectSameTransform(StandardE8E9, code, 0, offset);
    }
  }
}

TEST(FilterPrograms, X86InterpretedMatchesBuiltinOnRealCode) {
  Bytes binary = ReadSomeBinary();
  if (binary.empty()) GTEST_SKIP() << "no binary to read";
  ExpectSameTransform(StandardE8, binary, 0, 0);
  ExpectSameTransform(StandardE8E9, binary, 0, 0x400);
}

TEST(FilterPrograms, X86SkipsBlocksOfTheInPlaceLimit) {
  std::mt19937 rng(5);
  Bytes big = RandomCode(rng, 0x3C000);
  ExpectSameTransform(StandardE8, big, 0, 0);
}

TEST(FilterPrograms, DeltaInterpretedMatchesBuiltin) {
  std::mt19937 rng(4242);
  const size_t sizes[] = {1, 2, 3, 7, 100, 4099, 0x1DFFF};
  for (size_t size : sizes) {
    for (uint32_t channels : {1u, 2u, 3u, 4u, 7u, 16u, 100u}) {
      if (channels > size) continue;
      Bytes data(size);
      for (auto& b : data) b = static_cast<uint8_t>(rng());
      ExpectSameTransform(StandardDelta, data, channels, rng());
    }
  }
  // Structured data: a table of 12-byte records with slowly changing fields.
  Bytes table;
  for (uint32_t i = 0; i < 2000; ++i)
    for (uint32_t k = 0; k < 12; ++k) table.push_back(static_cast<uint8_t>(i * (k + 1) + k));
  ExpectSameTransform(StandardDelta, table, 12, 0);
  ExpectSameTransform(StandardDelta, table, table.size(), 0);
}

TEST(FilterPrograms, RgbInterpretedMatchesBuiltin) {
  std::mt19937 rng(77);
  // R0 is width + 3; widths that are no multiple of 3 (or 0) read bytes not rebuilt yet, which
  // both read alike from the same fresh memory.
  const size_t sizes[] = {1, 2, 3, 4, 5, 6, 7, 100, 4099, 0x1DFFF};
  const uint32_t r0s[] = {3, 4, 6, 9, 10, 12, 33, 303, 3003};
  for (size_t size : sizes) {
    Bytes data = RandomBytes(rng, size);
    for (uint32_t r0 : r0s)
      for (uint32_t posR : {0u, 1u, 2u}) {
        if (size == 0x1DFFF && r0 != 303) continue;  // keep the run short
        ExpectSameTransform(StandardRgb, data, r0, rng(), posR);
      }
  }
  Bytes image = GradientImage(rng, 100, 40, 300);
  for (uint32_t posR : {0u, 1u, 2u}) ExpectSameTransform(StandardRgb, image, 303, 0, posR);
}

TEST(FilterPrograms, RgbTransformIsUndoneByTheRoutine) {
  std::mt19937 rng(78);
  struct Case {
    uint32_t width, height, stride;
  } cases[] = {{1, 1, 3}, {1, 5, 3}, {7, 3, 21}, {100, 40, 300}, {5, 9, 18}, {333, 120, 999}};
  for (const Case& c : cases) {
    for (bool noise : {false, true}) {
      Bytes image = noise ? RandomBytes(rng, size_t(c.stride) * c.height)
                          : GradientImage(rng, c.width, c.height, c.stride);
      for (uint32_t posR : {0u, 1u, 2u}) {
        Bytes coded(image.size());
        ASSERT_TRUE(ApplyRgbFilter(image.data(), coded.data(), static_cast<uint32_t>(image.size()),
                                   c.stride, posR));
        Bytes restored = ExpectSameTransform(StandardRgb, coded, c.stride + 3, 0, posR);
        EXPECT_EQ(restored, image) << c.width << "x" << c.height << " posR " << posR;
        if (!noise && posR == 0 && image.size() > 1000) {
          // The prediction leaves a smooth picture mostly small errors.
          size_t small = 0;
          for (uint8_t b : coded) small += (b <= 4 || b >= 252) ? 1 : 0;
          EXPECT_GT(small, image.size() * 3 / 4);
        }
      }
    }
  }
  Bytes scratch(30);
  EXPECT_FALSE(ApplyRgbFilter(scratch.data(), scratch.data(), 30, 10, 0));
  EXPECT_FALSE(ApplyRgbFilter(scratch.data(), scratch.data(), 30, 0, 0));
}

TEST(FilterPrograms, ForceFilterCrcHitsAnyTarget) {
  std::mt19937 rng(1);
  for (int round = 0; round < 20; ++round) {
    Bytes code(40);
    for (auto& b : code) b = static_cast<uint8_t>(rng());
    // 40 free bits: with the check byte following them, 32 alone need not reach every CRC.
    std::vector<size_t> free;
    for (size_t bit = 100; bit < 140; ++bit) free.push_back(bit);
    uint32_t target = rng();
    Bytes before = code;
    ASSERT_TRUE(ForceFilterCrc(code, free, target));
    EXPECT_EQ(Crc32(code.data(), code.size()), target);
    uint8_t x = 0;
    for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
    EXPECT_EQ(code[0], x);
    for (size_t i = 1; i < code.size(); ++i) {  // only the free bits and the check byte changed
      if (i * 8 + 7 < 100 || i * 8 >= 140) {
        EXPECT_EQ(code[i], before[i]) << i;
      }
    }
  }
  // Too few free bits cannot reach every target.
  Bytes code(20, 0x5A);
  int reached = 0;
  for (uint32_t target = 0; target < 64; ++target) {
    Bytes c = code;
    reached += ForceFilterCrc(c, {40, 41, 42, 43}, target * 0x9E3779B9u) ? 1 : 0;
  }
  EXPECT_LT(reached, 64);
}

TEST(FilterPrograms, AudioInterpretedMatchesBuiltin) {
  std::mt19937 rng(31);
  const size_t sizes[] = {1, 2, 3, 33, 64, 65, 1000, 4099, 0x1DFFF};
  for (size_t size : sizes) {
    Bytes noise = RandomBytes(rng, size);
    for (uint32_t channels : {1u, 2u, 3u, 4u, 7u, 16u, 32u}) {
      if (channels > size) continue;
      if (size == 0x1DFFF && channels != 2 && channels != 7) continue;  // keep the run short
      ExpectSameTransform(StandardAudio, noise, channels, rng());
    }
  }
  // Loud and quiet waves move the weights to both limits.
  for (uint32_t channels : {1u, 2u, 4u}) {
    ExpectSameTransform(StandardAudio, SineWave(20000, channels, 1, 8, 120), channels, 0);
    ExpectSameTransform(StandardAudio, SineWave(20000, channels, 2, 3000, 20000), channels, 0);
  }
}

TEST(FilterPrograms, AudioTransformIsUndoneByTheRoutine) {
  std::mt19937 rng(32);
  struct Case {
    Bytes samples;
    uint32_t channels;
  } cases[] = {{RandomBytes(rng, 5000), 1},         {RandomBytes(rng, 7), 3},
               {SineWave(30000, 1, 1, 50, 100), 1}, {SineWave(30000, 2, 1, 50, 100), 2},
               {SineWave(30000, 2, 2, 700, 9000), 4}, {SineWave(0x1DFFF, 3, 2, 70, 12000), 6}};
  for (const Case& c : cases) {
    Bytes coded(c.samples.size());
    ApplyAudioFilter(c.samples.data(), coded.data(), static_cast<uint32_t>(coded.size()), c.channels);
    Bytes restored = ExpectSameTransform(StandardAudio, coded, c.channels, 0);
    EXPECT_EQ(restored, c.samples) << c.samples.size() << " bytes, " << c.channels << " channels";
  }
  // On a smooth 8-bit wave the errors are small where the plain bytes are not.
  Bytes wave = SineWave(30000, 1, 1, 50, 100);
  Bytes coded(wave.size());
  ApplyAudioFilter(wave.data(), coded.data(), static_cast<uint32_t>(wave.size()), 1);
  size_t small = 0, smallBefore = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    small += (coded[i] <= 2 || coded[i] >= 254) ? 1 : 0;
    smallBefore += (wave[i] <= 2 || wave[i] >= 254) ? 1 : 0;
  }
  EXPECT_GT(small, wave.size() * 9 / 10);
  EXPECT_LT(smallBefore, wave.size() / 10);
}

}  // namespace
