// Entry encoders against the extractor's LZ decoder: PPM entries fed in pieces of any size,
// solid continuation of the model, empty entries; the stored encoder passes data through;
// the factory's choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "pack/EntryEncoder.h"
#include "unpack/LzDecoder.h"

namespace {

class VectorSink : public PackedSink {
 public:
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

class MemoryIo : public UnpackIo {
 public:
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    const size_t n = std::min(size_t(count), packed.size() - readPos);
    std::memcpy(buffer, packed.data() + readPos, n);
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

// Text with the default escape byte (2) and every other byte value sprinkled in.
std::vector<uint8_t> Sample(size_t size, uint32_t seed) {
  std::mt19937 r(seed);
  static const char* words[] = {"setup ", "files ", "folder ", "install ", "\r\n", "path "};
  std::vector<uint8_t> v;
  while (v.size() < size) {
    if (r() % 50 == 0) v.push_back(uint8_t(r()));
    else for (const char* w = words[r() % 6]; *w; ++w) v.push_back(uint8_t(*w));
  }
  v.resize(size);
  return v;
}

std::vector<uint8_t> EncodeInPieces(EntryEncoder& e, const std::vector<uint8_t>& data, bool solid,
                                    uint32_t seed) {
  VectorSink sink;
  EXPECT_TRUE(e.BeginEntry(data.size(), solid, sink));
  std::mt19937 r(seed);
  size_t at = 0;
  while (at < data.size()) {
    const size_t n = std::min<size_t>(data.size() - at, 1 + r() % 200000);
    e.Encode(data.data() + at, n, sink);
    at += n;
  }
  e.FinishEntry(sink);
  return sink.bytes;
}

std::vector<uint8_t> Decode(LzDecoder& d, MemoryIo& io, const std::vector<uint8_t>& packed,
                            size_t size, bool solid) {
  io.packed = packed;
  io.readPos = 0;
  io.out.clear();
  d.unpackedTarget = int64_t(size);
  d.Unpack(29, solid);
  return io.out;
}

TEST(EntryEncoder, PpmEntryInRandomPiecesDecodes) {
  EncoderSettings s;
  s.ppm = true;
  s.ppmOrder = 8;
  s.ppmMemoryMb = 4;
  auto e = MakeEntryEncoder(s);
  ASSERT_TRUE(e);
  const std::vector<uint8_t> data = Sample(700000, 1);
  const std::vector<uint8_t> packed = EncodeInPieces(*e, data, false, 2);
  EXPECT_LT(packed.size(), data.size() / 2);
  MemoryIo io;
  LzDecoder d(&io);
  d.AttachWindow(nullptr);
  EXPECT_TRUE(Decode(d, io, packed, data.size(), false) == data);
}

// Entries of a solid archive go on with the model (and escape byte) of the one before; a
// non-solid entry after them starts a new model with an escape byte of its own.
TEST(EntryEncoder, PpmSolidEntriesContinueAndNonSolidRestarts) {
  PpmEncodeOptions o;
  o.order = 6;
  o.memoryMb = 2;
  PpmEntryEncoder e(o, 0x33);
  const std::vector<uint8_t> a = Sample(150000, 3), b = Sample(90000, 4), c = Sample(50000, 5);
  const std::vector<uint8_t> pa = EncodeInPieces(e, a, false, 6);
  const std::vector<uint8_t> pb = EncodeInPieces(e, b, true, 7);
  const std::vector<uint8_t> pc = EncodeInPieces(e, c, false, 8);
  // A solid start sends only the block flags when the escape byte stays.
  ASSERT_FALSE(pb.empty());
  EXPECT_EQ(0x80, pb[0]);
  EXPECT_EQ(0x20, pc[0] & 0x20);  // a new model
  MemoryIo io;
  LzDecoder d(&io);
  d.AttachWindow(nullptr);
  EXPECT_TRUE(Decode(d, io, pa, a.size(), false) == a);
  EXPECT_TRUE(Decode(d, io, pb, b.size(), true) == b);
  EXPECT_TRUE(Decode(d, io, pc, c.size(), false) == c);
}

TEST(EntryEncoder, PpmEmptyEntryDecodesToNothing) {
  PpmEncodeOptions o;
  PpmEntryEncoder e(o, 0x33);
  const std::vector<uint8_t> packed = EncodeInPieces(e, {}, false, 1);
  ASSERT_FALSE(packed.empty());
  MemoryIo io;
  LzDecoder d(&io);
  d.AttachWindow(nullptr);
  EXPECT_TRUE(Decode(d, io, packed, 0, false).empty());
}

TEST(EntryEncoder, StoredPassesDataThrough) {
  StoredEncoder e;
  const std::vector<uint8_t> data = Sample(300001, 9);
  EXPECT_TRUE(EncodeInPieces(e, data, false, 10) == data);
  EXPECT_EQ(0x30, e.Method());
  EXPECT_EQ(20, e.UnpackVersion());
  EXPECT_FALSE(e.CanContinue());
}

TEST(EntryEncoder, FactoryChoices) {
  EncoderSettings s;
  auto stored = MakeEntryEncoder(s);
  ASSERT_TRUE(stored);
  EXPECT_EQ(0x30, stored->Method());
  s.ppm = true;
  auto ppm = MakeEntryEncoder(s);
  ASSERT_TRUE(ppm);
  EXPECT_EQ(0x33, ppm->Method());
  EXPECT_EQ(29, ppm->UnpackVersion());
  s.level = 5;
  EXPECT_EQ(0x35, MakeEntryEncoder(s)->Method());
  s.ppm = false;
  s.level = 3;
  auto lz = MakeEntryEncoder(s);
  ASSERT_TRUE(lz);
  EXPECT_EQ(0x33, lz->Method());
  EXPECT_EQ(29, lz->UnpackVersion());
  EXPECT_TRUE(lz->CanContinue());
}

}  // namespace
