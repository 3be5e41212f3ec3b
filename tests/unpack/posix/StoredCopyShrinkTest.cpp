// An archive cut short by another process while its stored entry is being copied: the copy
// does not die on the unreadable part of the archive, and keeps exactly the bytes that were
// still there (the entry then fails its CRC check in the extractor).
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/ArchiveReader.h"
#include "crypt/Crc32.h"
#include "platform/DiskFile.h"
#include "tests/extract/ExtractTestSupport.h"
#include "unpack/UnpackStream.h"

namespace extract_test {
namespace {

// Cuts the archive at the given length on the given progress report.
class ShrinkingHooks : public FakeHooks {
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
  stream.AttachFiles(&reader, &out);
  stream.packedLeft = static_cast<int64_t>(data.size());
  stream.CopyStoredData(data.size());
  out.Close();
  SetRunHooks(&hooks);

  const size_t kept = static_cast<size_t>(shrink.length);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + kept), ReadAll(root / "copy.bin"));
  EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, data.data(), kept), stream.unpackedCrc);
  EXPECT_EQ(kept, reader.Tell());
  EXPECT_EQ(static_cast<int64_t>(data.size() - kept), stream.packedLeft);
}

}  // namespace
}  // namespace extract_test
