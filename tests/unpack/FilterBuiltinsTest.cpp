// The native standard filters against plain reference implementations written from the
// format's description, on the format's examples, random data and real x86 code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/common/ByteWriters.h"
#include "unpack/FilterMachine.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Params {
  uint32_t r0 = 0, r1 = 0, r6 = 0;
  int64_t r4 = -1;  // -1: the block length
};

// Runs built-in filter `kind` over `input` as the LZ decoder would: input at address 0,
// global fields for a block of input.size() bytes. Returns the output bytes.
Bytes RunBuiltin(FilterMachine& machine, uint32_t kind, const Bytes& input, const Params& p) {
  FilterProgram program;
  program.commands = std::make_shared<FilterCommands>(2);
  (*program.commands)[0].opcode = FilterStandard;
  (*program.commands)[0].operand1.value = kind;
  program.initRegisters[0] = p.r0;
  program.initRegisters[1] = p.r1;
  program.initRegisters[3] = kFilterGlobalAddress;
  program.initRegisters[4] = p.r4 < 0 ? static_cast<uint32_t>(input.size()) : static_cast<uint32_t>(p.r4);
  InitFilterGlobals(program, static_cast<uint32_t>(input.size()), 0);
  SetFilterWrittenSize(program, p.r6);
  machine.LoadMemory(0, input.data(), input.size());
  EXPECT_TRUE(machine.ExecuteFilter(program));
  // The decoder copies the output from the memory as it is told: it must lie inside.
  if (uint64_t{program.outputAddress} + program.outputSize > kFilterMemorySize) {
    ADD_FAILURE() << "output " << program.outputAddress << "+" << program.outputSize
                  << " outside the memory (filter " << kind << ")";
    return Bytes();
  }
  const uint8_t* out = machine.Memory() + program.outputAddress;
  return Bytes(out, out + program.outputSize);
}

Bytes RunFresh(uint32_t kind, const Bytes& input, const Params& p = {}) {
  FilterMachine machine;
  EXPECT_TRUE(machine.EnsureMemory());
  return RunBuiltin(machine, kind, input, p);
}

// ---- reference implementations ----

uint32_t Get32(const Bytes& d, size_t i) {
  return d[i] | (d[i + 1] << 8) | (d[i + 2] << 16) | (static_cast<uint32_t>(d[i + 3]) << 24);
}
using test_support::Put32;

Bytes RefX86(Bytes d, uint32_t fileOffset, bool e9) {
  for (size_t i = 0; i + 4 < d.size(); ++i) {
    if (d[i] != 0xE8 && !(e9 && d[i] == 0xE9)) continue;
    uint32_t offset = static_cast<uint32_t>(i + 1) + fileOffset;
    int32_t addr = static_cast<int32_t>(Get32(d, i + 1));
    int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(addr) + offset);
    if (addr < 0 && sum >= 0)
      Put32(d, i + 1, static_cast<uint32_t>(addr) + 0x1000000);
    else if (addr >= 0 && addr < 0x1000000)
      Put32(d, i + 1, static_cast<uint32_t>(addr) - offset);
    i += 4;
  }
  return d;
}

uint32_t GetBitField(const Bytes& d, size_t base, uint32_t pos, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t k = 0; k < n; ++k) v |= ((d[base + (pos + k) / 8] >> ((pos + k) % 8)) & 1u) << k;
  return v;
}
void PutBitField(Bytes& d, size_t base, uint32_t pos, uint32_t n, uint32_t v) {
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t& byte = d[base + (pos + k) / 8];
    uint8_t bit = static_cast<uint8_t>(1u << ((pos + k) % 8));
    byte = ((v >> k) & 1) ? (byte | bit) : (byte & ~bit);
  }
}

Bytes RefItanium(Bytes d, uint32_t fileOffset) {
  static const int masks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  uint32_t o = fileOffset >> 4;
  for (size_t p = 0; p + 21 < d.size(); p += 16, ++o) {
    int t = (d[p] & 0x1F) - 16;
    if (t < 0) continue;
    for (int slot = 0; slot < 3; ++slot) {
      if (!(masks[t] & (1 << slot))) continue;
      uint32_t start = 41 * slot + 5;
      if (GetBitField(d, p, start + 37, 4) != 5) continue;
      uint32_t v = GetBitField(d, p, start + 13, 20);
      PutBitField(d, p, start + 13, 20, (v - o) & 0xFFFFF);
    }
  }
  return d;
}

Bytes RefDelta(const Bytes& src, uint32_t channels) {
  size_t size = src.size();
  Bytes out(size);
  size_t s = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t prev = 0;
    for (size_t d = c; d < size; d += channels) out[d] = prev = static_cast<uint8_t>(prev - src[s++]);
  }
  return out;
}

Bytes RefRgb(const Bytes& src, uint32_t r0, uint32_t posR) {
  int64_t size = static_cast<int64_t>(src.size());
  int64_t width = static_cast<int32_t>(r0 - 3);
  Bytes out(src.size());
  size_t s = 0;
  for (int c = 0; c < 3; ++c) {
    int prev = 0;
    for (int64_t i = c; i < size; i += 3) {
      int64_t u = i - width;
      int pred = prev;
      if (u >= 3) {
        int up = out[u], ul = out[u - 3];
        int p = prev + up - ul;
        int pa = std::abs(p - prev), pb = std::abs(p - up), pc = std::abs(p - ul);
        pred = (pa <= pb && pa <= pc) ? prev : (pb <= pc ? up : ul);
      }
      prev = (pred - src[s++]) & 0xFF;
      out[i] = static_cast<uint8_t>(prev);
    }
  }
  for (int64_t i = posR; i < size - 2; i += 3) {
    out[i] = static_cast<uint8_t>(out[i] + out[i + 1]);
    out[i + 2] = static_cast<uint8_t>(out[i + 2] + out[i + 1]);
  }
  return out;
}

Bytes RefAudio(const Bytes& src, uint32_t channels) {
  size_t size = src.size();
  Bytes out(size);
  size_t s = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    int prev = 0, prevDelta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    unsigned dif[7] = {};
    unsigned n = 0;
    for (size_t i = c; i < size; i += channels, ++n) {
      d3 = d2;
      d2 = prevDelta - d1;
      d1 = prevDelta;
      int pred = static_cast<int>((static_cast<unsigned>(8 * prev + k1 * d1 + k2 * d2 + k3 * d3) >> 3) & 0xFF);
      int x = src[s++];
      out[i] = static_cast<uint8_t>(pred - x);
      prevDelta = static_cast<int8_t>(out[i] - prev);
      prev = out[i];
      int e = static_cast<int8_t>(x) * 8;
      int terms[7] = {e, e - d1, e + d1, e - d2, e + d2, e - d3, e + d3};
      for (int j = 0; j < 7; ++j) dif[j] += static_cast<unsigned>(std::abs(terms[j]));
      if (n % 32 == 0) {
        int best = 0;
        for (int j = 1; j < 7; ++j)
          if (dif[j] < dif[best]) best = j;
        for (unsigned& v : dif) v = 0;
        if (best == 1 && k1 >= -16) k1--;
        if (best == 2 && k1 < 16) k1++;
        if (best == 3 && k2 >= -16) k2--;
        if (best == 4 && k2 < 16) k2++;
        if (best == 5 && k3 >= -16) k3--;
        if (best == 6 && k3 < 16) k3++;
      }
    }
  }
  return out;
}

// A 2 in the last source byte escapes the byte at address `size`: the first output byte
// (or, for a one-byte block, memory that a fresh machine holds as 0).
Bytes RefUpcase(const Bytes& src) {
  Bytes out;
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i] != 2) {
      out.push_back(src[i]);
      continue;
    }
    ++i;
    uint8_t next = i < src.size() ? src[i] : (out.empty() ? 0 : out[0]);
    out.push_back(next == 2 ? 2 : static_cast<uint8_t>(next - 32));
  }
  return out;
}

Bytes RandomBytes(std::mt19937& rng, size_t size, int flavour) {
  Bytes d(size);
  for (auto& b : d) {
    uint32_t r = rng();
    switch (flavour) {
      case 0: b = static_cast<uint8_t>(r); break;
      case 1: b = (r % 5 == 0) ? static_cast<uint8_t>(0xE8 + (r >> 8) % 2) : static_cast<uint8_t>(r >> 16); break;
      case 2: b = static_cast<uint8_t>(128 + static_cast<int>((r >> 8) % 9) - 4); break;  // smooth
      default: b = (r % 7 == 0) ? 2 : static_cast<uint8_t>('a' + (r >> 8) % 26); break;
    }
  }
  return d;
}

const uint32_t kSizes[] = {0, 1, 4, 5, 6, 21, 22, 23, 37, 100, 4096, 0x1DFFF};

// ---- the format's examples ----

TEST(FilterBuiltins, X86ExampleCallBecomesRelative) {
  EXPECT_EQ(RunFresh(StandardE8, {0xE8, 0x10, 0x00, 0x00, 0x00}), Bytes({0xE8, 0x0F, 0x00, 0x00, 0x00}));
}

TEST(FilterBuiltins, X86LeavesOutOfRangeAddresses) {
  // 0x01000000 and above, and a negative value whose sum with the offset stays negative.
  Bytes far = {0xE8, 0x00, 0x00, 0x00, 0x01, 0x90};
  EXPECT_EQ(RunFresh(StandardE8, far), far);
  Bytes negative = {0xE8, 0xF0, 0xFF, 0xFF, 0xFF, 0x90};
  EXPECT_EQ(RunFresh(StandardE8, negative), negative);
  // With the offset past it, the same value turns into address + 0x1000000.
  Params p;
  p.r6 = 100;
  EXPECT_EQ(RunFresh(StandardE8, negative, p), Bytes({0xE8, 0xF0, 0xFF, 0xFF, 0x00, 0x90}));
}

TEST(FilterBuiltins, E8E9TouchesJumpsOnlyInKind2) {
  Bytes d = {0xE9, 0x10, 0x00, 0x00, 0x00, 0x90};
  EXPECT_EQ(RunFresh(StandardE8, d), d);
  EXPECT_EQ(RunFresh(StandardE8E9, d), Bytes({0xE9, 0x0F, 0x00, 0x00, 0x00, 0x90}));
}

TEST(FilterBuiltins, DeltaExampleTwoChannels) {
  Params p;
  p.r0 = 2;
  EXPECT_EQ(RunFresh(StandardDelta, {1, 2, 3, 4}, p), Bytes({0xFF, 0xFD, 0xFD, 0xF9}));
}

TEST(FilterBuiltins, UpcaseExampleSetsOutputSize) {
  EXPECT_EQ(RunFresh(StandardUpcase, {0x41, 0x02, 0x62, 0x02, 0x02}), Bytes({0x41, 0x42, 0x02}));
}

TEST(FilterBuiltins, ShortBlocksAreLeftAlone) {
  // An x86 block below 5 bytes and an Itanium block below 22 bytes are not scanned.
  Bytes x86 = {0xE8, 0x10, 0x00, 0x00};
  EXPECT_EQ(RunFresh(StandardE8, x86), x86);
  Bytes itanium(21, 0);
  itanium[0] = 0x10;  // template 16: slot 2 checked
  PutBitField(itanium, 0, 41 * 2 + 5 + 37, 4, 5);
  PutBitField(itanium, 0, 41 * 2 + 5 + 13, 20, 0x12345);
  Params p;
  p.r6 = 0x100;
  EXPECT_EQ(RunFresh(StandardItanium, itanium, p), itanium);
  itanium.push_back(0);
  Bytes changed = RunFresh(StandardItanium, itanium, p);
  EXPECT_EQ(GetBitField(changed, 0, 41 * 2 + 5 + 13, 20), 0x12345u - 0x10);
}

// ---- hostile parameters: no hang, nothing outside memory ----

TEST(FilterBuiltins, HugeChannelCountsStopAtTheBlockSize) {
  std::mt19937 rng(7);
  Bytes d = RandomBytes(rng, 1000, 0);
  for (uint32_t kind : {StandardDelta, StandardAudio}) {
    Params all;
    all.r0 = 1000;
    Params huge;
    huge.r0 = 0xFFFFFFFF;
    Bytes expected = RunFresh(kind, d, all);
    EXPECT_EQ(RunFresh(kind, d, huge), expected) << kind;
  }
}

// Registers and sizes chosen to point the filters past either end of their memory. The
// memory (with its few spare bytes) is one heap block, so in the sanitizer build
// (build/sanitize, run by the test command) any access outside it ends the program with a
// report; RunBuiltin checks that the output the decoder would copy lies inside it.
TEST(FilterBuiltins, HostileRegistersStayInsideMemory) {
  std::mt19937 rng(8);
  Bytes d = RandomBytes(rng, 3000, 0);
  const uint32_t values[] = {0, 1, 2, 3, 4, 0x7FFFFFFF, 0x80000000, 0x80000002, 0xFFFFFFFD, 0xFFFFFFFF, 0x3C000, 0x1E000};
  for (uint32_t kind = 0; kind <= 9; ++kind) {
    for (uint32_t v : values) {
      Params p;
      p.r0 = v;
      p.r1 = v;
      p.r6 = v;
      RunFresh(kind, d, p);
      p.r4 = v;  // size differing from the block length
      RunFresh(kind, d, p);
    }
  }
}

TEST(FilterBuiltins, UpcaseWithNegativeSizeGivesEmptyOutput) {
  Params p;
  p.r4 = 0xFFFFFFF0;  // a record may set R4 apart from the block length
  EXPECT_EQ(RunFresh(StandardUpcase, {0x41, 0x02, 0x62}, p), Bytes());
  // A size of 0x1E000 or more skips the filter: the block comes out as it is.
  p.r4 = 0x1E000;
  EXPECT_EQ(RunFresh(StandardUpcase, {0x41, 0x02, 0x62}, p), Bytes({0x41, 0x02, 0x62}));
}

TEST(FilterBuiltins, RgbNegativeWidthIsSkipped) {
  Bytes d(30, 7);
  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  Bytes stale(30, 0x33);
  machine.LoadMemory(30, stale.data(), stale.size());
  Params p;
  p.r0 = 2;
  EXPECT_EQ(RunBuiltin(machine, StandardRgb, d, p), stale);
}

// ---- random and structured data against the references ----

TEST(FilterBuiltins, MatchReferencesOnRandomData) {
  std::mt19937 rng(12345);
  for (uint32_t size : kSizes) {
    for (int round = 0; round < 3; ++round) {
      uint32_t offset = round == 0 ? 0 : round == 1 ? rng() : 0xFFFFFF00u + rng() % 256;
      Params p;
      p.r6 = offset;
      Bytes code = RandomBytes(rng, size, 1);
      EXPECT_EQ(RunFresh(StandardE8, code, p), RefX86(code, offset, false)) << size;
      EXPECT_EQ(RunFresh(StandardE8E9, code, p), RefX86(code, offset, true)) << size;
      Bytes any = RandomBytes(rng, size, 0);
      EXPECT_EQ(RunFresh(StandardItanium, any, p), RefItanium(any, offset)) << size;

      Bytes smooth = RandomBytes(rng, size, 2);
      p.r0 = 1 + rng() % 8;
      EXPECT_EQ(RunFresh(StandardDelta, smooth, p), RefDelta(smooth, p.r0)) << size;
      EXPECT_EQ(RunFresh(StandardAudio, smooth, p), RefAudio(smooth, p.r0)) << size;
      p.r0 = 3 + rng() % 200;
      p.r1 = rng() % 3;
      EXPECT_EQ(RunFresh(StandardRgb, smooth, p), RefRgb(smooth, p.r0, p.r1)) << size;
      Bytes text = RandomBytes(rng, size, 3);
      EXPECT_EQ(RunFresh(StandardUpcase, text), RefUpcase(text)) << size;
    }
  }
}

TEST(FilterBuiltins, SplitFiltersSkipLargeBlocks) {
  // 0x1E000 bytes and more: the split filters do not run. Upper-case text keeps the preset
  // output (the block itself); delta has already moved the output address to the size, so
  // its output is the memory after the block as it stands (zero in a fresh machine).
  Bytes big(0x1E000, 1);
  EXPECT_EQ(RunFresh(StandardUpcase, big), big);
  Params p;
  p.r0 = 1;
  EXPECT_EQ(RunFresh(StandardDelta, big, p), Bytes(0x1E000, 0));
}

// Real x86 code: this test program itself (or any other binary that can be read).
Bytes ReadSomeBinary() {
  const char* candidates[] = {"/proc/self/exe", "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll"};
  for (const char* path : candidates) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) continue;
    Bytes data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (4u << 20)) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    if (data.size() > 0x10000) return data;
  }
  return {};
}

TEST(FilterBuiltins, X86MatchesReferenceOnRealCode) {
  Bytes binary = ReadSomeBinary();
  if (binary.empty()) GTEST_SKIP() << "no binary to read";
  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  size_t blocks = 0;
  size_t changedBlocks = 0;  // real code has calls to undo
  for (size_t start = 0; start < binary.size(); start += 0x3B000, ++blocks) {
    size_t size = std::min<size_t>(0x3BFFF, binary.size() - start);
    Bytes block(binary.begin() + start, binary.begin() + start + size);
    Params p;
    p.r6 = static_cast<uint32_t>(start);
    Bytes expected = RefX86(block, p.r6, false);
    if (expected != block) ++changedBlocks;
    EXPECT_EQ(RunBuiltin(machine, StandardE8, block, p), expected);
    EXPECT_EQ(RunBuiltin(machine, StandardE8E9, block, p), RefX86(block, p.r6, true));
  }
  EXPECT_GT(blocks, 0u);
  EXPECT_GT(changedBlocks, 0u);
}

}  // namespace
