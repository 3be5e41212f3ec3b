// An archive cut short by another process while its stored entry is being copied: the copy
// does not die on the unreadable part of the archive, and keeps exactly the bytes that were
// still there (the entry then fails its CRC check in the extractor). A cut between the
// checksum of a piece and its write (the write then finds the mapped pages gone) is the
// archive's damage too, never a write error of the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/ArchiveReader.h"
#include "crypt/Crc32.h"
#include "run/DiskFile.h"
#include "tests/extract/ExtractTestSupport.h"
#include "unpack/UnpackStream.h"

namespace extract_test {
namespace {

// Cuts the archive at the given length on the given progress report.
class ShrinkingHooks : public RecordingHooks {
 public:
  std::string archive;
  int atCall = 0;
  off_t length = 0;
  void UiProgress(uint64_t, uint64_t) override {
    if (++progressCalls == atCall) {
      EXPECT_EQ(0, truncate(archive.c_str(), length));
    }
  }
};

using StoredCopyShrinkTest = ExtractTest;

TEST_F(StoredCopyShrinkTest, ArchiveCutDuringTheCopy) {
  constexpr size_t kPiece = UnpackStream::kCopyPieceSize;
  Bytes data(8 * kPiece);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 4099);
  ShrinkingHooks shrink;
  shrink.archive = WriteArchive(data, "packed.bin");
  shrink.atCall = 4;  // after four pieces
  shrink.length = static_cast<off_t>(4 * kPiece + 30000);
  SetRunHooks(&shrink);

  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenExisting(shrink.archive.c_str()));
  DiskFile out;
  const std::string path = (root / "copy.bin").string();
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  UnpackStream stream;
  StreamData copy;
  copy.source = &reader;
  copy.packedSize = static_cast<int64_t>(data.size());
  copy.destination = &out;
  stream.BeginData(copy);
  stream.CopyStoredData(data.size());
  out.Close();
  SetRunHooks(&hooks);

  const size_t kept = static_cast<size_t>(shrink.length);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + kept), ReadAll(root / "copy.bin"));
  EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, data.data(), kept), stream.UnpackedCrc());
  EXPECT_EQ(kept, reader.Tell());
  EXPECT_EQ(static_cast<int64_t>(data.size() - kept), stream.PackedLeft());
}

}  // namespace
// The progress report of a piece comes after its checksum and before its write: a cut inside
// that piece leaves the write with pages that are gone.
TEST_F(StoredCopyShrinkTest, ArchiveCutBetweenChecksumAndWrite) {
  constexpr size_t kPiece = UnpackStream::kCopyPieceSize;
  Bytes data(8 * kPiece);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 29 + i / 3001);
  ShrinkingHooks shrink;
  shrink.archive = WriteArchive(data, "packed.bin");
  shrink.atCall = 4;  // the report of the fourth piece
  shrink.length = static_cast<off_t>(3 * kPiece + 30000);
  SetRunHooks(&shrink);

  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenExisting(shrink.archive.c_str()));
  DiskFile out;
  const std::string path = (root / "copy.bin").string();
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  UnpackStream stream;
  StreamData copy;
  copy.source = &reader;
  copy.packedSize = static_cast<int64_t>(data.size());
  copy.destination = &out;
  stream.BeginData(copy);
  try {
    stream.CopyStoredData(data.size());
  } catch (const RunEnded& end) {
    ADD_FAILURE() << "the run ended with " << end.code;
  }
  out.Close();
  SetRunHooks(&hooks);

  const size_t kept = static_cast<size_t>(shrink.length);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + kept), ReadAll(root / "copy.bin"));
  EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, data.data(), kept), stream.UnpackedCrc());
  EXPECT_EQ(kept, reader.Tell());
}

// Through the extractor: a damaged archive (CRC line, exit 3), and no file left behind.
TEST_F(StoredCopyShrinkTest, ExtractionReportsTheCutAsDamage) {
  constexpr size_t kPiece = UnpackStream::kCopyPieceSize;
  Bytes data(8 * kPiece);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 5003);
  const Bytes archive = ArchiveBytes().Stored("big.bin", data).End();
  const size_t dataStart = archive.size() - 7 - data.size();  // before the 7-byte end block
  ShrinkingHooks shrink;
  shrink.archive = WriteArchive(archive);
  shrink.atCall = 2;
  shrink.length = static_cast<off_t>(dataStart + kPiece + 5000);
  SetRunHooks(&shrink);
  const int32_t code = Extract(shrink.archive);
  SetRunHooks(&hooks);

  EXPECT_FALSE(ended);
  EXPECT_EQ(ExitDamaged, code);
  EXPECT_TRUE(ListTree(dest).empty());
  ASSERT_FALSE(shrink.errors.empty());
  EXPECT_EQ(Line("%s CRC \xE5\xA4\xB1\xE8\xB4\xA5\xE3\x80\x82", "big.bin"), shrink.errors[0]);
}

}  // namespace extract_test
