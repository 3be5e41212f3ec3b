// The stored copy over sizes around the copy piece and the archive mapping window, entries
// starting at odd offsets, an unpacked size below the packed size and archives shorter than
// the entry claims: the output, the CRC, the stream counters, the file position and the
// number of progress reports are those of reading piece by piece.
#include <gtest/gtest.h>

#include "archive/ArchiveReader.h"
#include "crypt/Crc32.h"
#include "run/DiskFile.h"
#include "tests/extract/ExtractTestSupport.h"
#include "unpack/UnpackStream.h"

namespace extract_test {
namespace {

using StoredCopyTest = ExtractTest;

Bytes Pattern(size_t n) {
  Bytes b(n);
  uint32_t x = 0x12345678u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

struct CopyCase {
  const char* what;
  size_t fileSize;
  size_t start;        // where the entry's packed data begins in the file
  int64_t packed;      // packedLeft given to the stream
  uint64_t unpacked;   // the size handed to CopyStoredData
};

TEST_F(StoredCopyTest, MatchesPieceByPieceReading) {
  constexpr size_t kPiece = UnpackStream::kCopyPieceSize;
  constexpr size_t kWindow = size_t{16} << 20;
  const CopyCase cases[] = {
      {"one byte", 1, 0, 1, 1},
      {"one piece exactly", kPiece, 0, kPiece, kPiece},
      {"odd start, pieces and a tail", 5 * kPiece + 1000, 777, 4 * kPiece + 3, 4 * kPiece + 3},
      {"unpacked below packed", 3 * kPiece, 4095, 2 * kPiece + 10, kPiece + 5},
      {"unpacked 0", 2 * kPiece, 10, kPiece, 0},
      {"archive shorter than the entry", 2 * kPiece + 100, 50, 3 * kPiece, 3 * kPiece},
      {"across the mapping window", kWindow + 3 * kPiece, 4097, kWindow + kPiece + 17,
       kWindow + kPiece + 17},
      {"trailing data after the entry", 4 * kPiece, 100, kPiece + 1, kPiece + 1},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes data = Pattern(c.fileSize);
    const std::string archive = WriteArchive(data, "packed.bin");
    ArchiveReader reader;
    ASSERT_TRUE(reader.OpenExisting(archive.c_str()));
    reader.Seek(static_cast<int64_t>(c.start), SeekBegin);
    DiskFile out;
    const std::string path = (root / "copy.bin").string();
    ASSERT_TRUE(out.CreateNew(path.c_str()));
    UnpackStream stream;
    StreamData part;
    part.source = &reader;
    part.packedSize = c.packed;
    part.destination = &out;
    stream.BeginData(part);
    hooks.progressCalls = 0;
    stream.CopyStoredData(c.unpacked);
    out.Close();

    const size_t available = c.fileSize - c.start;
    const size_t consumed = static_cast<size_t>(c.packed) < available
                                ? static_cast<size_t>(c.packed) : available;
    const size_t written = c.unpacked < consumed ? static_cast<size_t>(c.unpacked) : consumed;
    const Bytes expected(data.begin() + c.start, data.begin() + c.start + written);
    EXPECT_EQ(expected, ReadAll(root / "copy.bin"));
    EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, expected.data(), expected.size()), stream.UnpackedCrc());
    EXPECT_EQ(c.start + consumed, reader.Tell());
    EXPECT_EQ(static_cast<int64_t>(consumed), stream.PackedRead());
    EXPECT_EQ(c.packed - static_cast<int64_t>(consumed), stream.PackedLeft());
    // One report per full or partial piece, and one for the read that finds the end.
    EXPECT_EQ(static_cast<int>((consumed + kPiece - 1) / kPiece) + 1, hooks.progressCalls);
  }
}

TEST_F(StoredCopyTest, TestModeChecksumsWithoutWriting) {
  const Bytes data = Pattern(3 * UnpackStream::kCopyPieceSize + 9);
  const std::string archive = WriteArchive(data, "packed.bin");
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenExisting(archive.c_str()));
  DiskFile out;
  const std::string path = (root / "copy.bin").string();
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  UnpackStream stream;
  StreamData test;
  test.source = &reader;
  test.packedSize = static_cast<int64_t>(data.size());
  test.destination = &out;
  test.testMode = true;
  stream.BeginData(test);
  stream.CopyStoredData(data.size());
  out.Close();
  EXPECT_TRUE(ReadAll(root / "copy.bin").empty());
  EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, data.data(), data.size()), stream.UnpackedCrc());
  EXPECT_EQ(data.size(), reader.Tell());
}

}  // namespace
}  // namespace extract_test
