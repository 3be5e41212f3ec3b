// Filter records in LZ streams: slots, the queue, chains, ranges that wait for later data or
// cross the window end, and records that must be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unpack/FilterRecordForTests.h"
#include "tests/unpack/LzStreamForTests.h"
#include "unpack/LzDecoder.h"

namespace {

using namespace lztest;

std::vector<uint8_t> Bytes(const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); }

std::vector<uint8_t> Decode(const std::vector<uint8_t>& packed, int64_t target) {
  MemoryIo io(packed);
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.unpackedTarget = target;
  decoder.Unpack(29, false);
  return io.output;
}

TEST(LzFilterTest, ProgramRewritesItsRange) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Literals("0123");
  Record r;
  r.start = 2;  // window position 6
  r.length = 5;
  r.program = MovByteProgram(0, kImmediate, 'A');
  PutRecord(s, r);
  s.Literals("456789xyz");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  EXPECT_EQ(Decode(s.Packed(), 13), Bytes("012345A789xyz"));
}

TEST(LzFilterTest, RegistersGlobalsUseCountAndWrittenSize) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (int i = 0; i < 300; ++i) s.Literal('.');
  Record first;  // slot 0: writes R5 (the use count) over the first byte
  first.start = 0;
  first.length = 3;
  first.program = MovByteProgram(0, 5);
  PutRecord(s, first);
  s.Literals("abc");
  Record again;  // the same slot, its last length, use count 1
  again.start = 1;
  PutRecord(s, again);
  s.Literals("defg");
  Record written;  // slot 1: writes R6 (the bytes written before the range) over its second byte
  written.number = 2;
  written.start = 0;
  written.length = 2;
  written.program = MovByteProgram(1, 6);
  PutRecord(s, written);
  s.Literals("hi");
  Record preset;  // slot 2: a preset register
  preset.number = 3;
  preset.start = 0;
  preset.length = 1;
  preset.registers = {{2, 0x77}};
  preset.program = MovByteProgram(0, 2);
  PutRecord(s, preset);
  s.Literals("j");
  Record global;  // slot 3: reads its extra global data (at 0x3C040) through R3 + 0x40
  global.number = 4;
  global.start = 0;
  global.length = 1;
  global.extraGlobal = {0x5A, 0x00};
  {
    BitWriterForTests w;
    w.PutBit(0);
    w.Put(0, 4);     // MOV
    w.PutBit(1);     // byte mode
    w.Put(0x7, 4);   // [0]
    PutNumber(w, 0);
    w.Put(0x6, 4);   // [R3 + base]
    w.Put(3, 3);
    PutNumber(w, 0x40);
    PadToBytes(w);
    global.program = w.Bytes();
    uint8_t check = 0;
    for (uint8_t b : global.program) check ^= b;
    global.program.insert(global.program.begin(), check);
  }
  PutRecord(s, global);
  s.Literals("k");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  std::string want(300, '.');
  want += std::string("\x00", 1) + "bc";     // first: use count 0 at position 300
  want += std::string("d") + "\x01" + "fg";  // again: use count 1 at position 305
  want += std::string("h") + static_cast<char>(307 & 0xFF);  // R6: 307 bytes before the range
  want += "\x77";
  want += "\x5A";
  std::vector<uint8_t> out = Decode(s.Packed(), 400);
  ASSERT_GE(out.size(), 300u);
  EXPECT_EQ(std::string(out.begin() + 300, out.end()), want.substr(300));
  EXPECT_EQ(out, Bytes(want));
}

TEST(LzFilterTest, ChainedFiltersOnOneRangeRunInTurn) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Literals("ab");
  Record first;
  first.start = 0;
  first.length = 4;
  first.program = MovByteProgram(0, kImmediate, 'X');
  PutRecord(s, first);
  Record second;  // new slot 1 on the same range, length = the first one's output size
  second.number = 2;
  second.start = 0;
  second.length = 4;
  second.program = MovByteProgram(1, kImmediate, 'Y');
  PutRecord(s, second);
  Record other;  // a third one on another range with another length: not chained
  other.number = 3;
  other.start = 4;  // window position 6, after the chained range
  other.length = 1;
  other.program = MovByteProgram(0, kImmediate, 'Z');
  PutRecord(s, other);
  s.Literals("cdefgh");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  EXPECT_EQ(Decode(s.Packed(), 8), Bytes("abXYefZh"));
}

TEST(LzFilterTest, PlusTwoFiftyEightFlagMovesTheStart) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  Record r;
  r.start = 2;
  r.plus258 = true;  // window position 260
  r.length = 1;
  r.program = MovByteProgram(0, kImmediate, '!');
  PutRecord(s, r);
  for (int i = 0; i < 270; ++i) s.Literal('-');
  s.EndEntry(true);
  std::string want(270, '-');
  want[260] = '!';
  EXPECT_EQ(Decode(s.Packed(), 270), Bytes(want));
}

TEST(LzFilterTest, NumberZeroDropsEveryFilterAndRedefinesSlotZero) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  Record a;
  a.start = 0;
  a.length = 2;
  a.program = MovByteProgram(0, kImmediate, 'A');
  PutRecord(s, a);
  Record b;
  b.number = 2;  // slot 1
  b.start = 0;
  b.length = 2;
  b.program = MovByteProgram(1, kImmediate, 'B');
  PutRecord(s, b);
  Record reset;  // number 0: both pending filters and both slots go; slot 0 is new again
  reset.number = 0;
  reset.start = 0;
  reset.length = 2;
  reset.program = MovByteProgram(0, kImmediate, 'C');
  PutRecord(s, reset);
  Record reuse;  // no number: slot 0 (the new program), its length
  reuse.start = 2;
  PutRecord(s, reuse);
  s.Literals("wxyz");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  EXPECT_EQ(Decode(s.Packed(), 4), Bytes("CxCz"));
}

TEST(LzFilterTest, BadRecordsStopTheEntry) {
  struct Case {
    const char* what;
    Record record;
  };
  std::vector<Case> cases;
  {
    Record r;  // a negative number
    r.number = -1;
    r.negativeLow = 0x05;
    r.start = 0;
    r.length = 1;
    r.program = MovByteProgram(0, kImmediate, 'A');
    cases.push_back({"negative number", r});
  }
  {
    Record r;  // slot 5 while no slot exists
    r.number = 6;
    r.start = 0;
    r.length = 1;
    r.program = MovByteProgram(0, kImmediate, 'A');
    cases.push_back({"number past the slots", r});
  }
  {
    Record r;  // a new slot without a program
    r.start = 0;
    r.length = 1;
    cases.push_back({"no program", r});
  }
  for (const Case& c : cases) {
    LzStreamWriter s;
    s.BlockHeader(LzCodeLengths());
    s.Literals("keep");
    PutRecord(s, c.record);
    s.Literals("lost");
    s.EndEntry(true);
    EXPECT_EQ(Decode(s.Packed(), 8), Bytes("keep")) << c.what;
  }

  // A body whose fields run past its end: a program length larger than the body.
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Literals("keep");
  BitWriterForTests w;
  PutNumber(w, 0);      // start
  PutNumber(w, 1);      // length (flag 0x20)
  PutNumber(w, 200);    // program length: 200 bytes, but only 3 follow
  w.Put(0x00FFEE, 24);
  s.FilterRecord(0x20, w.Bytes());
  s.Literals("lost");
  s.EndEntry(true);
  EXPECT_EQ(Decode(s.Packed(), 8), Bytes("keep"));
}

// The program code kept in slots is bounded (1 MiB): the record that would pass the bound
// ends the entry like a corrupt one.
TEST(LzFilterTest, SlotProgramCodeIsBounded) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  std::vector<uint8_t> code(30000, 0x5A);  // a bad checksum: each slot gets a lone RET
  size_t slots = LzDecoder::kMaxSlotCodeBytes / code.size();
  for (size_t i = 0; i <= slots; ++i) {
    s.Literal('x');
    Record r;
    r.number = static_cast<int>(i + 1);
    r.start = 0;
    r.length = 0;
    r.program = code;
    PutRecord(s, r);
  }
  s.Literals("lost");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  MemoryIo io(s.Packed());
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.unpackedTarget = 10000;
  decoder.Unpack(29, false);
  EXPECT_EQ(decoder.FilterSlotCount(), slots);
  EXPECT_EQ(io.output, std::vector<uint8_t>(slots + 1, 'x'));
}

// A range that is not complete at the end of an entry waits; the next solid entry runs it and
// gets its output. A non-solid start drops it.
TEST(LzFilterTest, IncompleteRangeWaitsForTheNextSolidEntry) {
  for (bool solid : {true, false}) {
    LzStreamWriter s;
    s.BlockHeader(LzCodeLengths());
    s.Literals("0123456789");
    Record r;
    r.start = 5;  // window position 15
    r.length = 10;
    r.program = MovByteProgram(0, kImmediate, 'A');
    PutRecord(s, r);
    s.Literals("abcdefgh");
    s.EndEntry(true);
    s.bits.AlignToByte();
    size_t split = s.bits.BitCount() / 8;
    if (!solid) s.BlockHeader(LzCodeLengths());
    s.Literals("ijklmnop");
    s.EndEntry(true);
    ASSERT_FALSE(s.failed);
    std::vector<uint8_t> all = s.Packed();

    MemoryIo io(std::vector<uint8_t>(all.begin(), all.begin() + split));
    LzDecoder decoder(&io);
    decoder.AttachWindow(nullptr);
    decoder.unpackedTarget = 18;
    decoder.Unpack(29, false);
    EXPECT_EQ(io.output, Bytes("0123456789abcde"));
    EXPECT_EQ(decoder.PendingFilterCount(), 1u);

    io.SetPacked(std::vector<uint8_t>(all.begin() + split, all.end()));
    io.output.clear();
    decoder.unpackedTarget = solid ? 11 : 8;
    decoder.Unpack(29, solid);
    EXPECT_EQ(io.output, Bytes(solid ? "Aghijklmnop" : "ijklmnop")) << solid;
    EXPECT_EQ(decoder.PendingFilterCount(), 0u);
  }
}

// A record whose start lies a window lap ahead of the flush position (nextWindow): the flush
// right after it passes it over once, and it runs on the data of the next lap.
TEST(LzFilterTest, RangeOneLapAheadRunsOnTheNextLap) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (int i = 0; i < 100; ++i) s.Literal(static_cast<uint8_t>('a' + i % 26));
  s.EndEntry(true);
  s.bits.AlignToByte();
  size_t split = s.bits.BitCount() / 8;
  size_t firstSize = s.expected.size();  // 100: the flush position after the first entry
  for (int i = 0; i < 156; ++i) s.Literal(static_cast<uint8_t>(i));
  Record r;  // window position 256 + (W - 146) - W = 110, one lap ahead
  r.start = LzDecoder::kWindowSize - 146;
  r.length = 4;
  r.program = MovByteProgram(0, kImmediate, '#');
  PutRecord(s, r);
  while (s.expected.size() < firstSize + LzDecoder::kWindowSize + 400) s.Match(258, 256);
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  std::vector<uint8_t> all = s.Packed();
  std::vector<uint8_t> want(s.expected.begin() + firstSize, s.expected.end());
  want[110 + LzDecoder::kWindowSize - firstSize] = '#';

  MemoryIo io(std::vector<uint8_t>(all.begin(), all.begin() + split));
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.unpackedTarget = static_cast<int64_t>(firstSize);
  decoder.Unpack(29, false);
  ASSERT_EQ(io.output.size(), firstSize);
  io.SetPacked(std::vector<uint8_t>(all.begin() + split, all.end()));
  io.output.clear();
  decoder.unpackedTarget = static_cast<int64_t>(want.size());
  decoder.Unpack(29, true);
  ASSERT_EQ(io.output.size(), want.size());
  EXPECT_TRUE(io.output == want);
  EXPECT_EQ(decoder.PendingFilterCount(), 0u);
}

// Window data stops at the entry's unpacked size; filter output is written whole.
TEST(LzFilterTest, FilterOutputIsWrittenWholePastTheTarget) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  s.Literals("abcd");
  Record r;
  r.start = 0;
  r.length = 6;
  r.program = MovByteProgram(0, kImmediate, 'F');
  PutRecord(s, r);
  s.Literals("efghijklmn");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  EXPECT_EQ(Decode(s.Packed(), 6), Bytes("abcdFfghij"));
  EXPECT_EQ(Decode(s.Packed(), 2), Bytes("abFfghij"));
}

// A filtered range that crosses the window end is copied to the filter in two pieces.
TEST(LzFilterTest, RangeAcrossTheWindowEnd) {
  LzStreamWriter s;
  s.BlockHeader(LzCodeLengths());
  for (int i = 0; i < 256; ++i) s.Literal(static_cast<uint8_t>(i));
  while (s.expected.size() + 258 <= LzDecoder::kWindowSize - 5) s.Match(258, 256);
  while (s.expected.size() < LzDecoder::kWindowSize - 5) s.Literal('.');
  Record r;
  r.start = 0;  // window positions 4194299 .. 4194308 (wrapping to 4)
  r.length = 10;
  {
    // MOV byte [0], 'S' and MOV byte [9], 'E' (the first and the last byte of the range)
    BitWriterForTests w;
    w.PutBit(0);
    for (auto [address, value] : {std::pair<uint32_t, uint8_t>{0, 'S'}, {9, 'E'}}) {
      w.Put(0, 4);
      w.PutBit(1);
      w.Put(0x7, 4);
      PutNumber(w, address);
      w.Put(0, 2);
      w.Put(value, 8);
    }
    PadToBytes(w);
    r.program = w.Bytes();
    uint8_t check = 0;
    for (uint8_t b : r.program) check ^= b;
    r.program.insert(r.program.begin(), check);
  }
  PutRecord(s, r);
  s.Literals("0123456789ABCDEF");
  s.EndEntry(true);
  ASSERT_FALSE(s.failed);
  std::vector<uint8_t> want = s.expected;
  want[LzDecoder::kWindowSize - 5] = 'S';
  want[LzDecoder::kWindowSize - 5 + 9] = 'E';
  std::vector<uint8_t> out = Decode(s.Packed(), static_cast<int64_t>(want.size()));
  ASSERT_EQ(out.size(), want.size());
  EXPECT_TRUE(out == want);
}

}  // namespace
