// PPM entries from the packer's encoder through the extractor's LZ decoder, which reads the
// block parameters, interprets the escape byte and keeps the model across entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/pack/PpmTestData.h"
#include "pack/PpmEncoder.h"
#include "unpack/LzDecoder.h"

namespace {

class MemoryIo : public UnpackIo {
 public:
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    size_t n = std::min(size_t(count), packed.size() - readPos);
    std::memcpy(buffer, packed.data() + readPos, n);
    readPos += n;
    return int32_t(n);
  }
  void WriteUnpackedData(const uint8_t* data, size_t size) override {
    out.insert(out.end(), data, data + size);
  }
  // The next entry's packed data; the output starts empty.
  void NextEntry(std::vector<uint8_t> data) {
    packed = std::move(data);
    readPos = 0;
    out.clear();
  }
  std::vector<uint8_t> packed;
  size_t readPos = 0;
  std::vector<uint8_t> out;
};

std::vector<uint8_t> WithEscapes(std::vector<uint8_t> data) {
  for (size_t i = 0; i < data.size(); i += 301) data[i] = 2;  // the default escape byte
  return data;
}

TEST(PpmThroughLzDecoder, EntryLongerThanTheWindow) {
  std::vector<uint8_t> data = WithEscapes(ppmtest::Text(4u << 20 | 12345));
  // far repeats for match escapes, one reaching almost a whole window back
  data.insert(data.end(), data.begin() + 100, data.begin() + 20000);
  data.insert(data.end(), data.end() - (4u << 20) + 400, data.end() - (4u << 20) + 1400);
  PpmEncoder encoder;
  std::vector<uint8_t> packed;
  PpmEncodeOptions options;
  options.order = 8;
  options.memoryMb = 2;
  options.minMatch = 40;
  options.keepSmaller = false;
  ASSERT_TRUE(encoder.EncodeEntry(data.data(), data.size(), options, packed));
  EXPECT_GT(encoder.Model().restartCount, 0u);

  MemoryIo io;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  io.NextEntry(packed);
  decoder.unpackedTarget = int64_t(data.size());
  decoder.Unpack(29, false);
  ASSERT_EQ(data.size(), io.out.size());
  EXPECT_TRUE(io.out == data);
}

// Solid and non-solid entries both go on with the model of the entry before: only a block with
// a new-model flag starts a new one. The escape byte survives a solid start only.
TEST(PpmThroughLzDecoder, LaterEntriesContinueTheModel) {
  std::vector<uint8_t> first = WithEscapes(ppmtest::Text(200000, 1));
  std::vector<uint8_t> second = WithEscapes(ppmtest::Text(100000, 2));
  std::vector<uint8_t> third = WithEscapes(ppmtest::Text(100000, 3));
  PpmEncoder encoder;
  PpmEncodeOptions options;
  options.order = 6;
  options.memoryMb = 1;

  std::vector<uint8_t> p1, p2, p3;
  ASSERT_TRUE(encoder.StartNewModel(p1, options, 0xB5));
  encoder.EncodeLiterals(first.data(), first.size());
  encoder.EndEntry();
  // solid: the escape byte stays 0xB5, a plain continuing block
  ASSERT_TRUE(encoder.ContinueModel(p2, 0xB5));
  EXPECT_EQ(1u, p2.size());
  encoder.EncodeLiterals(second.data(), second.size());
  encoder.EndEntry();
  // non-solid: the escape byte is back to 2, so the block names 0xB5 again
  encoder.ResetEscape();
  ASSERT_TRUE(encoder.ContinueModel(p3, 0xB5));
  EXPECT_EQ(0xC0, p3[0]);
  encoder.EncodeLiterals(third.data(), third.size());
  encoder.EndEntry();

  // Without the model of the entries before, the continuing block cannot even start.
  {
    MemoryIo io;
    LzDecoder fresh(&io);
    fresh.AttachWindow(nullptr);
    io.NextEntry(p3);
    fresh.unpackedTarget = int64_t(third.size());
    fresh.Unpack(29, false);
    EXPECT_TRUE(io.out.empty());
  }

  MemoryIo io;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  const struct {
    const std::vector<uint8_t>* packed;
    const std::vector<uint8_t>* data;
    bool solid;
  } entries[] = {{&p1, &first, false}, {&p2, &second, true}, {&p3, &third, false}};
  for (const auto& e : entries) {
    io.NextEntry(*e.packed);
    decoder.unpackedTarget = int64_t(e.data->size());
    decoder.Unpack(29, e.solid);
    ASSERT_EQ(e.data->size(), io.out.size());
    EXPECT_TRUE(io.out == *e.data);
  }
}

// (escape, 0) ends a block inside the entry; the next block here starts a new model of
// another order and pool size.
TEST(PpmThroughLzDecoder, NewModelInsideTheEntry) {
  std::vector<uint8_t> data = WithEscapes(ppmtest::Binary(300000));
  PpmEncoder encoder;
  std::vector<uint8_t> packed;
  PpmEncodeOptions options;
  options.order = 4;
  options.memoryMb = 1;
  ASSERT_TRUE(encoder.StartNewModel(packed, options, 2));
  encoder.EncodeLiterals(data.data(), 100000);
  encoder.EndBlock();
  options.order = 64;
  options.memoryMb = 3;
  ASSERT_TRUE(encoder.StartNewModel(packed, options, 0x55));
  encoder.EncodeLiterals(data.data() + 100000, data.size() - 100000);
  encoder.EndEntry();

  MemoryIo io;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  io.NextEntry(packed);
  decoder.unpackedTarget = int64_t(data.size());
  decoder.Unpack(29, false);
  ASSERT_EQ(data.size(), io.out.size());
  EXPECT_TRUE(io.out == data);
}

}  // namespace
