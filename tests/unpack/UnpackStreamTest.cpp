// The unpacking stream between decoders and files: packed reads bounded by the entry, the
// packed CRC of split entries, memory and test output, the stored copy, the cipher rounding,
// progress and the user-interface poll.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "archive/ArchiveReader.h"
#include "crypt/Aes128.h"
#include "crypt/Crc32.h"
#include "crypt/KeyDerivation.h"
#include "run/DiskFile.h"
#include "tests/extract/ExtractTestSupport.h"
#include "unpack/LzDecoder.h"
#include "unpack/UnpackStream.h"

namespace extract_test {
namespace {

// Each test gets its own fixture, so reader starts unopened at every test. Tests that open several
// streams on it seek back themselves, because the position stays where the last stream left it.
class UnpackStreamTest : public ExtractTest {
 protected:
  // A reader over raw bytes (no archive needed: the stream only reads at the position).
  void OpenSource(const Bytes& bytes) {
    // An ASSERT in this void helper returns only from the helper, so the calling test carries on
    // after a failed open.
    const std::string path = WriteArchive(bytes, "packed.bin");
    ASSERT_TRUE(reader.OpenExisting(path.c_str()));
  }
  ArchiveReader reader;
};

// Records what would be deciphered.
class RecordingCipherStream : public UnpackStream {
 public:
  // One length per DecryptBlocks call. This lets tests see how a read was rounded to cipher
  // blocks.
  std::vector<size_t> lengths;

 protected:
  // Flips every byte instead of deciphering, so each expected output byte is simply the source
  // byte XOR 0xFF.
  bool DecryptBlocks(uint8_t* data, size_t length) override {
    lengths.push_back(length);
    for (size_t i = 0; i < length; ++i) data[i] ^= 0xFF;
    return true;
  }
};

// The data of an entry of `packed` bytes read from `source`, written nowhere.
StreamData Data(PackedSource* source, int64_t packed) {
  // The destination stays at its default, so these entries only read. Data(nullptr, 0) also serves
  // tests that only write.
  StreamData data;
  data.source = source;
  data.packedSize = packed;
  return data;
}

// Byte i is i*7+1 modulo 256, for example 1, 8, 15. Since 7 is odd, the first 256 bytes are all
// different, so an offset error shows in the compared bytes.
Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

// The file holds 100 bytes but the entry only 40. A 128-byte request gets 40, the next gets 0, and
// the reader stops at 40 rather than running on.
TEST_F(UnpackStreamTest, ReadsStopAtTheEntrysPackedSize) {
  OpenSource(Counting(100));
  UnpackStream stream;
  stream.BeginData(Data(&reader, 40));
  uint8_t buffer[128 + 16];
  EXPECT_EQ(40, stream.ReadPackedData(buffer, 128));
  EXPECT_EQ(0, std::memcmp(buffer, Counting(40).data(), 40));
  EXPECT_EQ(0, stream.ReadPackedData(buffer, 128));
  EXPECT_EQ(40, stream.PackedRead());
  EXPECT_EQ(40u, reader.Tell());
}

// Zero, negative and INT64_MIN remaining counts all read 0 without moving the reader. INT64_MIN
// checks that the count is compared, not negated or summed.
TEST_F(UnpackStreamTest, RemainingCountsOfZeroOrLessAreTheEnd) {
  OpenSource(Counting(100));
  for (int64_t left : {int64_t{0}, int64_t{-1}, INT64_MIN}) {
    SCOPED_TRACE(left);
    UnpackStream stream;
    stream.BeginData(Data(&reader, left));
    uint8_t buffer[64];
    EXPECT_EQ(0, stream.ReadPackedData(buffer, 48));
    EXPECT_EQ(0u, reader.Tell());
  }
}

// A null source and a reader that was never opened both give -1, which is kept apart from the 0 of
// a normal end.
TEST_F(UnpackStreamTest, ClosedOrMissingSourceFails) {
  UnpackStream stream;
  stream.BeginData(Data(nullptr, 10));
  uint8_t buffer[32];
  EXPECT_EQ(-1, stream.ReadPackedData(buffer, 16));
  ArchiveReader closed;
  stream.BeginData(Data(&closed, 10));
  EXPECT_EQ(-1, stream.ReadPackedData(buffer, 16));
}

// A file shorter than the header's size hands out what is there, 30 bytes, and then reads as the
// end instead of failing.
TEST_F(UnpackStreamTest, DataEndingEarlyReadsAsTheEnd) {
  OpenSource(Counting(30));
  UnpackStream stream;
  stream.BeginData(Data(&reader, 1000));  // the header promises more than the file holds
  uint8_t buffer[64 + 16];
  EXPECT_EQ(30, stream.ReadPackedData(buffer, 64));
  EXPECT_EQ(0, stream.ReadPackedData(buffer, 64));
}

// The packed CRC is counted only when the governing header has ContinuesInNext: the service header
// when one is given, otherwise reader.entry. An uncounted CRC stays at its start value 0xFFFFFFFF.
TEST_F(UnpackStreamTest, PackedCrcOnlyForPartsThatContinue) {
  const Bytes data = Counting(50);
  OpenSource(data);
  struct Case {
    uint16_t entryFlags;
    const EntryBlock* service;
    bool counted;
  };
  EntryBlock continuing;
  continuing.head.blockFlags = ContinuesInNext;
  EntryBlock whole;
  const Case cases[] = {
      {0, nullptr, false},
      {ContinuesInNext, nullptr, true},
      {0, &continuing, true},               // a service block's own header governs
      {ContinuesInNext, &whole, false},
  };
  for (const Case& c : cases) {
    // Every case reads the same 50 bytes, so the shared reader is put back at 0 first.
    reader.Seek(0, SeekBegin);
    reader.entry.head.blockFlags = c.entryFlags;
    UnpackStream stream;
    StreamData part = Data(&reader, 50);
    part.serviceHeader = c.service;
    stream.BeginData(part);
    uint8_t buffer[64];
    // The second request of 16 gets only the 2 bytes left. The sum checks that the CRC runs on
    // across reads.
    EXPECT_EQ(50, stream.ReadPackedData(buffer, 48) + stream.ReadPackedData(buffer + 48, 16));
    EXPECT_EQ(c.counted ? UpdateCrc(0xFFFFFFFFu, data.data(), 50) : 0xFFFFFFFFu,
              stream.PackedCrc());
  }
}

// A read past the part's 20 bytes needs the next volume. With none found, the whole read gives -1
// rather than the 20 bytes, and the stream records the missing volume.
TEST_F(UnpackStreamTest, ContinuingPartWithoutNextVolumeFails) {
  OpenSource(Counting(20));
  UnpackStream stream;
  StreamData part = Data(&reader, 20);
  part.continuesInNextVolume = true;
  stream.BeginData(part);
  uint8_t buffer[64];
  EXPECT_EQ(-1, stream.ReadPackedData(buffer, 48));
  EXPECT_TRUE(stream.NextVolumeMissing());
}

// The extractor reads every entry through one stream: nothing of the previous entry's reading
// (counters, both CRCs, a missing volume, the reservation) may carry over, while the key does
// until SetDecryption changes it.
TEST_F(UnpackStreamTest, BeginDataStartsEachEntryAfresh) {
  // The recording stream makes it visible below that the key kept from the first entry is still
  // applied to the second.
  OpenSource(Counting(64));
  RecordingCipherStream stream;
  stream.SetDecryption(29, "pw", nullptr, false);
  DiskFile out;
  const std::string path = (root / "reserved.bin").string();
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  StreamData first = Data(&reader, 16);
  first.continuesInNextVolume = true;  // goes on in a volume that does not exist
  // reader.entry's flag makes the first entry's packed CRC counted, so it leaves a non-initial
  // value to be reset.
  reader.entry.head.blockFlags = ContinuesInNext;  // so its packed CRC is counted
  first.destination = &out;
  stream.BeginData(first);
  stream.ReserveOutput(32, 64);
  uint8_t buffer[32];
  EXPECT_EQ(-1, stream.ReadPackedData(buffer, 16));
  // This write moves the unpacked CRC off its start value, for the same reason.
  stream.WriteUnpackedData(buffer, 16);
  ASSERT_TRUE(stream.NextVolumeMissing());
  // These assertions prove the first entry really changed every piece of state. Without them, the
  // equality checks after BeginData would show nothing.
  ASSERT_NE(0xFFFFFFFFu, stream.PackedCrc());
  ASSERT_NE(0xFFFFFFFFu, stream.UnpackedCrc());
  EXPECT_EQ(32u, stream.ReservedSize());
  stream.EndData();
  out.Close();

  // Seeks explicitly, since the failed read leaves the reader's position unchecked.
  reader.Seek(16, SeekBegin);
  stream.BeginData(Data(&reader, 16));
  EXPECT_FALSE(stream.NextVolumeMissing());
  EXPECT_FALSE(stream.ContinuesInNextVolume());
  EXPECT_EQ(0, stream.PackedRead());
  EXPECT_EQ(16, stream.PackedLeft());
  EXPECT_EQ(0xFFFFFFFFu, stream.PackedCrc());
  EXPECT_EQ(0xFFFFFFFFu, stream.UnpackedCrc());
  EXPECT_EQ(0u, stream.ReservedSize());
  EXPECT_EQ(29u, stream.DecryptVersion());
  EXPECT_EQ(16, stream.ReadPackedData(buffer, 16));
  // The XOR still applies, so decryption survived BeginData.
  EXPECT_EQ(static_cast<uint8_t>(Counting(64)[16] ^ 0xFF), buffer[0]);
}

// The memory holds 100 bytes. After 60 fit, the 50-byte block exceeds the 40 left and is dropped
// whole, not cut: byte 60 keeps 0xEE and 40 stay free. The CRC still covers both blocks.
TEST_F(UnpackStreamTest, MemoryOutputDropsABlockThatDoesNotFit) {
  UnpackStream stream;
  uint8_t memory[100];
  std::memset(memory, 0xEE, sizeof memory);
  stream.SetMemoryOutput(memory, sizeof memory);
  const Bytes a = Counting(60);
  const Bytes b(50, 0x42);
  stream.WriteUnpackedData(a.data(), a.size());
  stream.WriteUnpackedData(b.data(), b.size());
  EXPECT_EQ(0, std::memcmp(memory, a.data(), 60));
  EXPECT_EQ(0xEE, memory[60]);
  EXPECT_EQ(40u, stream.MemoryLeft());
  uint32_t crc = UpdateCrc(0xFFFFFFFFu, a.data(), a.size());
  EXPECT_EQ(UpdateCrc(crc, b.data(), b.size()), stream.UnpackedCrc());
}

// Test mode writes none of the 300 bytes but checksums them. A solid-only part writes its bytes
// and leaves the CRC at 0xFFFFFFFF.
TEST_F(UnpackStreamTest, TestModeWritesNothingButChecksums) {
  DiskFile out;
  const std::string path = (root / "out.bin").string();
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  UnpackStream stream;
  StreamData test = Data(nullptr, 0);
  test.destination = &out;
  test.testMode = true;
  stream.BeginData(test);
  const Bytes data = Counting(300);
  stream.WriteUnpackedData(data.data(), data.size());
  EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, data.data(), data.size()), stream.UnpackedCrc());
  // Decoded for the solid state only: written, but no CRC.
  StreamData solid = Data(nullptr, 0);
  solid.destination = &out;
  solid.skipUnpackedCrc = true;
  stream.BeginData(solid);
  stream.WriteUnpackedData(data.data(), 10);
  EXPECT_EQ(0xFFFFFFFFu, stream.UnpackedCrc());
  out.Close();
  // The file holds just the 10 bytes of the second part, so the 300 test-mode bytes never reached
  // it.
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 10), ReadAll(root / "out.bin"));
}

// All 200000 packed bytes are consumed, as the reader's position shows, while only the requested
// 150001 are written and checksummed.
TEST_F(UnpackStreamTest, StoredCopyConsumesEveryPackedByteAndWritesAtMostTheSize) {
  const Bytes data = Counting(200000);  // more than three copy pieces
  OpenSource(data);
  DiskFile out;
  const std::string path = (root / "copy.bin").string();
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  UnpackStream stream;
  StreamData copy = Data(&reader, static_cast<int64_t>(data.size()));
  copy.destination = &out;
  stream.BeginData(copy);
  stream.CopyStoredData(150001);
  out.Close();
  EXPECT_EQ(data.size(), reader.Tell());
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 150001), ReadAll(root / "copy.bin"));
  EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, data.data(), 150001), stream.UnpackedCrc());
}

// A 5-byte entry is deciphered as 16 bytes, one whole block, and a 32-byte entry as 32. The second
// entry still starts at source byte 5, so rounding read nothing past the first entry's end. The
// file's 37 bytes are exactly 5 + 32.
TEST_F(UnpackStreamTest, DecryptionRoundsUpToWholeBlocks) {
  OpenSource(Counting(37));
  RecordingCipherStream stream;
  stream.SetDecryption(29, "secret", nullptr, false);
  EXPECT_EQ(29u, stream.DecryptVersion());
  uint8_t buffer[64];
  stream.BeginData(Data(&reader, 5));
  EXPECT_EQ(5, stream.ReadPackedData(buffer, 32));
  stream.BeginData(Data(&reader, 32));
  EXPECT_EQ(32, stream.ReadPackedData(buffer, 32));
  EXPECT_EQ((std::vector<size_t>{16, 32}), stream.lengths);
  EXPECT_EQ(static_cast<uint8_t>(Counting(37)[5] ^ 0xFF), buffer[0]);
  EXPECT_EQ(16u, UnpackStream::CipherLength(1));
  EXPECT_EQ(16u, UnpackStream::CipherLength(16));
  EXPECT_EQ(0u, UnpackStream::CipherLength(0));
}

TEST_F(UnpackStreamTest, EntryDataIsDecipheredWithTheDerivedKey) {
  const Bytes data = Counting(48);
  OpenSource(data);
  UnpackStream stream;
  stream.SetDecryption(29, "", nullptr, false);
  // An empty password leaves version 0: nothing is deciphered.
  EXPECT_EQ(0u, stream.DecryptVersion());
  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t key[16], iv[16];
  ComputeDerivedKey("pw", salt, false, key, iv);
  Aes128 aes;
  AesInitDecrypt(aes, key, iv);
  Bytes expected = data;
  // Expected plain text is one CBC chain over all 48 bytes. Matching it from reads of 32 and 16
  // shows the chain carries across reads.
  AesDecryptCbc(aes, expected.data(), expected.size());
  // Each entry starts its chain again from the initial vector.
  for (int entry = 0; entry < 2; ++entry) {
    reader.Seek(0, SeekBegin);
    stream.SetDecryption(29, "pw", salt, false);
    EXPECT_EQ(29u, stream.DecryptVersion());
    stream.BeginData(Data(&reader, 48));
    uint8_t buffer[64];
    EXPECT_EQ(32, stream.ReadPackedData(buffer, 32));
    EXPECT_EQ(16, stream.ReadPackedData(buffer + 32, 32));
    EXPECT_EQ(0, std::memcmp(expected.data(), buffer, 48));
  }
}

// A later SetDecryption with version 20 replaces the version-29 key. The read then fails with -1
// instead of returning cipher text or using the old key.
TEST_F(UnpackStreamTest, EncryptedEntryBelowVersion29IsRefused) {
  OpenSource(Counting(32));
  UnpackStream stream;
  stream.SetDecryption(29, "pw", nullptr, false);  // a key from an earlier entry
  stream.SetDecryption(20, "pw", nullptr, false);
  EXPECT_EQ(20u, stream.DecryptVersion());
  stream.BeginData(Data(&reader, 32));
  uint8_t buffer[48];
  // No cipher for this version: never cipher text, and never a stale key.
  EXPECT_EQ(-1, stream.ReadPackedData(buffer, 32));
}

// A shown read reports progress once. After showProgress is set false, the count stays at 1.
TEST_F(UnpackStreamTest, ProgressOnlyWhenShown) {
  OpenSource(Counting(64));
  UnpackStream stream;
  stream.BeginData(Data(&reader, 64));
  uint8_t buffer[64];
  stream.ReadPackedData(buffer, 16);
  EXPECT_EQ(1, hooks.progressCalls);
  StreamData quiet = Data(&reader, 48);
  quiet.showProgress = false;
  stream.BeginData(quiet);
  stream.ReadPackedData(buffer, 16);
  EXPECT_EQ(1, hooks.progressCalls);
}

// The 150 ms sleep must outlast the stream's quiet time for the second poll to pump. Once the run
// is cancelled, the poll throws RunEnded carrying ExitUserBreak even though ExitDamaged was
// recorded, after one wait.
TEST_F(UnpackStreamTest, PollEndsTheRunWhenStoppedAfterTheQuietTime) {
  UnpackStream stream;
  stream.PollUserInterface();  // starts the clock if nothing did before
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const int pumps = hooks.pumps;
  stream.PollUserInterface();
  EXPECT_EQ(pumps + 1, hooks.pumps);
  ::Run().stopState = StopCancelled;
  RecordExitCode(ExitDamaged);  // EndRun's own code wins
  try {
    stream.PollUserInterface();
    ADD_FAILURE() << "the run went on";
  } catch (const RunEnded& end) {
    EXPECT_EQ(ExitUserBreak, end.code);
  }
  EXPECT_EQ(1, hooks.waits);
}

TEST_F(UnpackStreamTest, LzEntryDecodedThroughTheStream) {
  // The reference archive's LZ entry, read through a reader, decoded into memory.
  const std::string path =
      std::string(KIV_SOURCE_DIR) + "/../shared/reference-archives/archives/lz_text/lz_text.kiv";
  ArchiveReader lz;
  if (!lz.Open(path.c_str())) GTEST_SKIP() << "no reference archives";
  ASSERT_GT(lz.FindBlockOfType(BlockEntry), 0);
  lz.SeekToPackedData();
  std::vector<uint8_t> memory(lz.entry.fullUnpackedSize + 1);
  UnpackStream stream;
  stream.BeginData(Data(&lz, static_cast<int64_t>(lz.entry.fullPackedSize)));
  // The output gets exactly the entry's unpacked size, so MemoryLeft reaching 0 means the decoder
  // filled it exactly.
  stream.SetMemoryOutput(memory.data(), static_cast<uint32_t>(lz.entry.fullUnpackedSize));
  LzDecoder decoder(&stream);
  decoder.AttachWindow(nullptr);
  decoder.unpackedTarget = static_cast<int64_t>(lz.entry.fullUnpackedSize);
  decoder.Unpack(lz.entry.unpackVersion, false);
  // UnpackedCrc is the running value before its final inversion, hence the XOR with the stored
  // CRC.
  EXPECT_EQ(lz.entry.dataCrc ^ 0xFFFFFFFFu, stream.UnpackedCrc());
  EXPECT_EQ(0u, stream.MemoryLeft());
  EXPECT_EQ(lz.entry.dataCrc, Crc32(memory.data(), lz.entry.fullUnpackedSize));
  EXPECT_GT(hooks.progressCalls, 0);
}

}  // namespace
}  // namespace extract_test
