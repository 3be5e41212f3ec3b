// PPM blocks inside LZ entries: the escape codes (matches, filter records, literal escape byte,
// block end, entry end), switching between PPM and LZ blocks, and the model kept across blocks
// and entries. The PPM symbols come from the packer's model coder; the escape sequences and the
// LZ blocks are put together here by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unpack/FilterRecordForTests.h"
#include "tests/unpack/LzStreamForTests.h"
#include "pack/PpmEncoder.h"
#include "unpack/LzDecoder.h"

namespace {

using namespace lztest;

constexpr uint8_t kEscape = 0x7F;

// PPM items and the output they stand for.
struct PpmStream {
  PpmEncoder encoder;
  std::vector<uint8_t>& packed;
  std::vector<uint8_t>& expected;
  uint8_t escape = kEscape;

  void Literals(const std::string& text) {
    for (char c : text) {
      encoder.EncodeLiteral(static_cast<uint8_t>(c));
      expected.push_back(static_cast<uint8_t>(c));
    }
  }
  void Escape(uint8_t code) {
    encoder.EncodeSymbol(escape);
    encoder.EncodeSymbol(code);
  }
  void Copy(uint32_t length, uint32_t distance) {
    for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
  }
  // (escape, 4): three distance bytes (distance - 2, most significant first), length - 32.
  void LongMatch(uint32_t length, uint32_t distance) {
    Escape(4);
    uint32_t d = distance - 2;
    encoder.EncodeSymbol(static_cast<uint8_t>(d >> 16));
    encoder.EncodeSymbol(static_cast<uint8_t>(d >> 8));
    encoder.EncodeSymbol(static_cast<uint8_t>(d));
    encoder.EncodeSymbol(static_cast<uint8_t>(length - 32));
    Copy(length, distance);
  }
  // (escape, 5): length - 4 at distance 1.
  void RunMatch(uint32_t length) {
    Escape(5);
    encoder.EncodeSymbol(static_cast<uint8_t>(length - 4));
    Copy(length, 1);
  }
  // (escape, 3): a filter record, its flags, body length and body as PPM symbols.
  void FilterRecord(const Record& r) {
    auto record = RecordBytes(r);
    size_t n = record.second.size();
    Escape(3);
    if (n <= 6) {
      encoder.EncodeSymbol(static_cast<uint8_t>(record.first | (n - 1)));
    } else if (n < 7 + 256) {
      encoder.EncodeSymbol(static_cast<uint8_t>(record.first | 6));
      encoder.EncodeSymbol(static_cast<uint8_t>(n - 7));
    } else {
      encoder.EncodeSymbol(static_cast<uint8_t>(record.first | 7));
      encoder.EncodeSymbol(static_cast<uint8_t>(n >> 8));
      encoder.EncodeSymbol(static_cast<uint8_t>(n));
    }
    for (uint8_t b : record.second) encoder.EncodeSymbol(b);
  }
};

TEST(LzPpmTest, EscapeCodesAndBlockSwitches) {
  std::vector<uint8_t> packed, expected;
  PpmStream ppm{PpmEncoder(), packed, expected};
  PpmEncodeOptions options;
  options.order = 6;
  options.memoryMb = 1;
  ASSERT_TRUE(ppm.encoder.StartNewModel(packed, options, kEscape));  // sends the escape byte
  ppm.Literals("PPM block text, PPM block text, ");
  ppm.encoder.EncodeLiteral(kEscape);  // (escape, 1): the escape byte itself
  expected.push_back(kEscape);
  ppm.Escape(9);  // any other code after the escape is a literal escape byte too
  expected.push_back(kEscape);
  ppm.RunMatch(10);
  ppm.LongMatch(35, 20);
  ppm.LongMatch(287, 30);  // the longest PPM match
  Record r;
  r.start = 0;
  r.length = 4;
  r.program = MovByteProgram(0, kImmediate, 'A');
  ppm.FilterRecord(r);
  ppm.Literals("wxyz");
  expected[expected.size() - 4] = 'A';
  ppm.encoder.EndBlock();  // (escape, 0): an LZ block follows

  LzStreamWriter lz;
  lz.expected = expected;
  lz.BlockHeader(LzCodeLengths());
  lz.Literals("LZ here ");
  lz.Match(12, 40);  // from the PPM output
  lz.Short(3);
  lz.Repeat(1, 5);  // the LZ distances are not touched by PPM matches
  lz.NewTables();   // a PPM block again, with the same model
  std::vector<uint8_t> lzBytes = lz.Packed();
  packed.insert(packed.end(), lzBytes.begin(), lzBytes.end());
  expected = lz.expected;

  ASSERT_TRUE(ppm.encoder.ContinueModel(packed, kEscape));
  ppm.Literals("back in PPM");
  ppm.LongMatch(40, 100);
  ppm.encoder.EndEntry();  // (escape, 2)
  ASSERT_FALSE(lz.failed);

  for (size_t piece : {SIZE_MAX, size_t{5}}) {
    MemoryIo io(packed);
    io.maxPiece = piece;
    LzDecoder decoder(&io);
    decoder.AttachWindow(nullptr);
    decoder.unpackedTarget = static_cast<int64_t>(expected.size());
    decoder.Unpack(29, false);
    ASSERT_EQ(io.output.size(), expected.size());
    EXPECT_EQ(io.output, expected);
  }
}

// The model lives on across entries: a solid entry reads a PPM block header that continues
// it, and so does a non-solid entry (which resets the escape byte to 2, but not the model).
TEST(LzPpmTest, ModelContinuesAcrossEntries) {
  for (bool solid : {true, false}) {
    std::vector<uint8_t> first, second, expected1, expected2;
    PpmStream a{PpmEncoder(), first, expected1};
    PpmEncodeOptions options;
    options.order = 4;
    options.memoryMb = 1;
    ASSERT_TRUE(a.encoder.StartNewModel(first, options, kEscape));
    a.Literals("solid text that the next entry continues. ");
    a.encoder.EndEntry();

    // The second entry goes on with the same model after a block header of its own.
    if (!solid) a.encoder.ResetEscape();  // the decoder's escape byte is 2 again
    ASSERT_TRUE(a.encoder.ContinueModel(second, kEscape));
    for (char c : std::string("second entry ")) {
      a.encoder.EncodeLiteral(static_cast<uint8_t>(c));
      expected2.push_back(static_cast<uint8_t>(c));
    }
    if (solid) {
      // (escape, 4) reaching back to the first byte of the first entry
      uint32_t distance = static_cast<uint32_t>(expected1.size() + expected2.size());
      a.encoder.EncodeSymbol(kEscape);
      a.encoder.EncodeSymbol(4);
      a.encoder.EncodeSymbol(static_cast<uint8_t>((distance - 2) >> 16));
      a.encoder.EncodeSymbol(static_cast<uint8_t>((distance - 2) >> 8));
      a.encoder.EncodeSymbol(static_cast<uint8_t>(distance - 2));
      a.encoder.EncodeSymbol(0);  // length 32
      expected2.insert(expected2.end(), expected1.begin(), expected1.begin() + 32);
    }
    a.encoder.EndEntry();

    MemoryIo io(first);
    LzDecoder decoder(&io);
    decoder.AttachWindow(nullptr);
    decoder.unpackedTarget = static_cast<int64_t>(expected1.size());
    decoder.Unpack(29, false);
    EXPECT_EQ(io.output, expected1);
    io.SetPacked(second);
    io.output.clear();
    decoder.unpackedTarget = static_cast<int64_t>(expected2.size());
    decoder.Unpack(29, solid);
    EXPECT_EQ(io.output, expected2) << "solid " << solid;
  }
}

// A PPM block that continues a model when none exists fails the block header: nothing decodes.
TEST(LzPpmTest, ContinuingWithoutAModelFails) {
  std::vector<uint8_t> packed = {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  MemoryIo io(packed);
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.unpackedTarget = 100;
  decoder.Unpack(29, false);
  EXPECT_TRUE(io.output.empty());
}

}  // namespace
