// Where the x86 filter goes: code sections of PE images and executable segments of ELF files,
// read from hand-built headers; everything else (other machines, data, cut headers) gets none.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pack/CodeSections.h"

namespace {

// Writes the value little-endian, low byte first: Put16(b, 0x86, 2) sets b[0x86] = 2 and b[0x87] =
// 0. Put32 and Put64 build on two halves each, so every multi-byte field in these heads is
// little-endian, as the ELF heads below also declare with byte 5 set to 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  Put32(b, at, uint32_t(v));
  Put32(b, at + 4, uint32_t(v >> 32));
}

// One section table entry to write: its offset in the file, its size in the file, and its
// characteristic flags.
struct Section {
  uint32_t rawStart, rawSize, traits;
};

// A PE head: "MZ", the PE offset at 0x3C, the file header at 0x80, an optional header of
// 0xF0 bytes, then the section table.
std::vector<uint8_t> PeHead(uint32_t machine, const std::vector<Section>& sections) {
  // Every byte not written below stays 0, so unset header fields read as zero.
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x80);
  Put32(b, 0x80, 0x00004550);
  Put16(b, 0x84, machine);
  Put16(b, 0x86, uint32_t(sections.size()));
  Put16(b, 0x94, 0xF0);
  // The section table follows the 4-byte signature, the 20-byte file header and the 0xF0-byte
  // optional header, at 0x80 + 24 + 0xF0 = 0x188; each entry takes 40 bytes, so two sections end
  // at 0x1D8, inside the 0x400-byte head.
  size_t at = 0x80 + 24 + 0xF0;
  for (const Section& s : sections) {
    Put32(b, at + 16, s.rawSize);
    Put32(b, at + 20, s.rawStart);
    Put32(b, at + 36, s.traits);
    at += 40;
  }
  return b;
}

// One program header to write: segment type, flags, and the segment's offset and size in the file.
struct Segment {
  uint32_t type, flags;
  uint64_t offset, size;
};

// Program headers start at 0x40 and are 56 bytes each; in each, the flags come right after the
// type and the file size sits 32 bytes in.
std::vector<uint8_t> Elf64Head(uint32_t machine, const std::vector<Segment>& segments) {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 0x7F;
  b[1] = 'E';
  b[2] = 'L';
  b[3] = 'F';
  b[4] = 2;  // 64-bit
  b[5] = 1;  // little-endian
  Put16(b, 18, machine);
  Put64(b, 0x20, 0x40);
  Put16(b, 0x36, 56);
  Put16(b, 0x38, uint32_t(segments.size()));
  size_t at = 0x40;
  for (const Segment& s : segments) {
    Put32(b, at, s.type);
    Put32(b, at + 4, s.flags);
    Put64(b, at + 8, s.offset);
    Put64(b, at + 32, s.size);
    at += 56;
  }
  return b;
}

// The 32-bit layout differs from the 64-bit one: headers start at 0x34 and are 32 bytes each, the
// flags come after the sizes at offset 24, and offset and size are cut to 32 bits.
std::vector<uint8_t> Elf32Head(uint32_t machine, const std::vector<Segment>& segments) {
  std::vector<uint8_t> b(0x400, 0);
  b[0] = 0x7F;
  b[1] = 'E';
  b[2] = 'L';
  b[3] = 'F';
  b[4] = 1;
  b[5] = 1;
  Put16(b, 18, machine);
  Put32(b, 0x1C, 0x34);
  Put16(b, 0x2A, 32);
  Put16(b, 0x2C, uint32_t(segments.size()));
  size_t at = 0x34;
  for (const Segment& s : segments) {
    Put32(b, at, s.type);
    Put32(b, at + 4, uint32_t(s.offset));
    Put32(b, at + 16, uint32_t(s.size));
    Put32(b, at + 24, s.flags);
    at += 32;
  }
  return b;
}

// The cases below show that kExecOnly, which has only the execute bit, counts as code, while kData
// does not.
constexpr uint32_t kCode = 0x60000020;   // code, execute, read
constexpr uint32_t kData = 0xC0000040;   // initialised data, read, write
constexpr uint32_t kExecOnly = 0x20000000;

// headSize may be smaller than head.size() to hand over a cut header; fileSize is where returned
// ranges get clipped.
struct Case {
  const char* what;
  std::vector<uint8_t> head;
  size_t headSize;  // bytes of the head handed over
  uint64_t fileSize;
  std::vector<FileRange> expected;
};

// Ranges are half-open [start, end) and come back sorted and merged: a section at 0x400 of size
// 0x1000 gives {0x400, 0x1400}, and one of size 0x10000 in a 0x2000-byte file is cut to {0x400,
// 0x2000}. A head of only 0x180 bytes stops short of the table at 0x188, so it yields nothing. In
// the ELF64 case only the type-1 segment with flags 5 counts; flags 4 and 6 lack the execute bit,
// and type 2 is skipped although it has flag 1.
TEST(CodeSections, FindsTheCodeOfX86Executables) {
  const std::vector<Case> cases = {
      {"PE x86-64: code and data sections", PeHead(0x8664, {{0x400, 0x1000, kCode}, {0x1400, 0x800, kData}}),
       0x400, 0x10000, {{0x400, 0x1400}}},
      {"PE i386: two code sections apart, unsorted", PeHead(0x14C, {{0x3000, 0x100, kCode}, {0x400, 0x200, kExecOnly}}),
       0x400, 0x10000, {{0x400, 0x600}, {0x3000, 0x3100}}},
      {"PE: adjoining code sections merge", PeHead(0x8664, {{0x400, 0x200, kCode}, {0x600, 0x200, kCode}}),
       0x400, 0x10000, {{0x400, 0x800}}},
      {"PE: a section past the file's end is cut", PeHead(0x8664, {{0x400, 0x10000, kCode}}),
       0x400, 0x2000, {{0x400, 0x2000}}},
      {"PE: ARM64 code is not x86", PeHead(0xAA64, {{0x400, 0x1000, kCode}}), 0x400, 0x10000, {}},
      {"PE: only data", PeHead(0x8664, {{0x400, 0x1000, kData}}), 0x400, 0x10000, {}},
      {"PE: section table beyond the head", PeHead(0x8664, {{0x400, 0x1000, kCode}}), 0x180, 0x10000, {}},
      {"ELF64 x86-64: the executable load segment",
       Elf64Head(62, {{1, 4, 0, 0x1000}, {1, 5, 0x1000, 0x3000}, {1, 6, 0x4000, 0x800}, {2, 1, 0x5000, 0x100}}),
       0x400, 0x8000, {{0x1000, 0x4000}}},
      {"ELF32 i386", Elf32Head(3, {{1, 5, 0x200, 0x900}}), 0x400, 0x8000, {{0x200, 0xB00}}},
      {"ELF64 AArch64 is not x86", Elf64Head(183, {{1, 5, 0x1000, 0x3000}}), 0x400, 0x8000, {}},
      {"text", std::vector<uint8_t>(0x400, 'a'), 0x400, 0x400, {}},
  };
  for (const Case& c : cases) {
    const std::vector<FileRange> got = FindX86CodeRanges(c.head.data(), c.headSize, c.fileSize);
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter vector.
    ASSERT_EQ(c.expected.size(), got.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(c.expected[i].start, got[i].start) << c.what;
      EXPECT_EQ(c.expected[i].end, got[i].end) << c.what;
    }
  }
}

}  // namespace
