// The packer's filter programs: recognised as the standard programs, and, when interpreted,
// the same transform as the built-in routines.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "crypt/Crc32.h"
#include "tools/pack/FilterPrograms.h"
#include "unpack/FilterMachine.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Run {
  bool completed = false;
  Bytes output;
};

// Prepares `code` (interpreted or recognised), then runs it over `input` as a filter record
// with channels R0 and file offset `written` would.
Run RunProgram(const Bytes& code, bool interpret, const Bytes& input, uint32_t r0, uint64_t written) {
  FilterMachine machine;
  EXPECT_TRUE(machine.EnsureMemory());
  machine.SetStandardFiltersEnabled(!interpret);
  FilterProgram program;
  machine.PrepareProgram(code.data(), code.size(), program);
  EXPECT_EQ(program.commands->size() == 2 && (*program.commands)[0].opcode == FilterStandard,
            !interpret);
  program.initRegisters[0] = r0;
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

void ExpectSameTransform(uint32_t kind, const Bytes& input, uint32_t r0, uint64_t written) {
  const Bytes& code = PackerFilterProgram(kind);
  Run native = RunProgram(code, false, input, r0, written);
  Run interpreted = RunProgram(code, true, input, r0, written);
  EXPECT_TRUE(native.completed);
  EXPECT_TRUE(interpreted.completed) << "kind " << kind << " size " << input.size();
  EXPECT_EQ(interpreted.output, native.output) << "kind " << kind << " size " << input.size()
                                               << " r0 " << r0 << " offset " << written;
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

TEST(FilterPrograms, HaveStandardLengthChecksumAndCrc) {
  struct Expect {
    uint32_t kind;
    size_t length;
    uint32_t crc;
  } cases[] = {{StandardE8, 53, 0xAD576887}, {StandardE8E9, 57, 0x3CD7E57E},
               {StandardDelta, 29, 0x0E06077D}};
  for (const Expect& e : cases) {
    const Bytes& code = PackerFilterProgram(e.kind);
    ASSERT_EQ(code.size(), e.length) << e.kind;
    EXPECT_EQ(Crc32(code.data(), code.size()), e.crc);
    uint8_t x = 0;
    for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
    EXPECT_EQ(code[0], x);
    EXPECT_EQ(FindStandardFilter(code.data(), code.size()), e.kind);
  }
  EXPECT_TRUE(PackerFilterProgram(StandardRgb).empty());
}

TEST(FilterPrograms, FarJumpsLeaveTheProgram) {
  // The programs end with jumps 127 commands ahead; the prepared commands, the ones parsed
  // from the free bits included, must stay below that.
  for (uint32_t kind : {StandardE8, StandardE8E9, StandardDelta}) {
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

}  // namespace
