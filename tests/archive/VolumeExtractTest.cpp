// The extraction driver over hand-built volume sets: a stored file split across three
// volumes comes back whole; with the middle volume missing the run logs 119 (never a CRC
// failure), ends with 1 and keeps no partial file; a damaged middle part gives 114 and 113.
#include <gtest/gtest.h>

#include "tests/extract/ExtractTestSupport.h"
#include "ui/TextFormat.h"

namespace {

using namespace extract_test;
using archive_test::Concat;
using archive_test::EntryFields;
using archive_test::EntryHeader;
using archive_test::Finish;
using archive_test::Head;
using archive_test::MainHeader;
using archive_test::NameBytes;

// Main-header flags shared by all three volumes, which are named in the set.partN.kiv form.
constexpr uint16_t kNumberNaming = 0x0011;

uint32_t Crc(const Bytes& b) { return Crc32(b.data(), b.size()); }

// Returns one entry header followed by its data. The packed size is this part's length, while size
// is the whole file's length, which every part repeats.
Bytes Part(const std::string& name, uint16_t flags, const Bytes& data, uint32_t crc, uint32_t size) {
  EntryFields f;
  f.flags = flags;
  f.packedSize = static_cast<uint32_t>(data.size());
  f.unpackedSize = size;
  f.dataCrc = crc;
  f.name = NameBytes(name);
  return Concat({EntryHeader(f), data});
}

// Builds the expected error text: a string-table line with name filled in, as the hooks record it.
std::string Line(TextId id, const char* name) {
  char out[2048];
  FormatWithName(out, sizeof out, LoadText(id), name);
  return out;
}

class VolumeExtract : public ExtractTest {
 protected:
  // Writes split.bin in three volumes as 120, 80 and 100 bytes of a 300-byte pattern, with
  // after.txt only in the third. Each volume but the last ends with an end block whose second
  // argument is 1. The first two parts carry the CRC of their own bytes; the last carries the CRC
  // of the whole file.
  void WriteSet(bool withMiddle, bool damageMiddle) {
    // Each byte is i*13+1 modulo 256, so i = 20 gives 5. The parts differ, so a part in the wrong
    // place would show.
    for (int i = 0; i < 300; ++i) whole.push_back(static_cast<uint8_t>(i * 13 + 1));
    const Bytes p1(whole.begin(), whole.begin() + 120), p2(whole.begin() + 120, whole.begin() + 200),
        p3(whole.begin() + 200, whole.end());
    const uint32_t n = static_cast<uint32_t>(whole.size());
    const Bytes after = {'t', 'a', 'i', 'l'};
    first = WriteArchive(Concat({archive_test::kMarker, MainHeader(kNumberNaming | 0x0100),
                                 Part("split.bin", 0x02, p1, Crc(p1), n),
                                 Finish(Head(0x7B, 1))}),
                         "set.part1.kiv");
    Bytes middle = Concat({archive_test::kMarker, MainHeader(kNumberNaming),
                           Part("split.bin", 0x03, p2, Crc(p2), n), Finish(Head(0x7B, 1))});
    // The end block is the last 7 bytes, so counting 5 more back lands inside the middle part's 80
    // data bytes. Flipping one bit there breaks both the part CRC and the whole-file CRC.
    if (damageMiddle) middle[middle.size() - 7 - 5] ^= 0x40;
    if (withMiddle) WriteArchive(middle, "set.part2.kiv");
    WriteArchive(Concat({archive_test::kMarker, MainHeader(kNumberNaming),
                         Part("split.bin", 0x01, p3, Crc(whole), n),
                         Part("after.txt", 0, after, Crc(after), 4), Finish(Head(0x7B, 0))}),
                 "set.part3.kiv");
  }
  Bytes whole;
  std::string first;
};

TEST_F(VolumeExtract, SplitFileComesBackWhole) {
  WriteSet(true, false);
  EXPECT_EQ(Extract(first), 0);
  EXPECT_EQ(ReadAll(dest / "split.bin"), whole);
  EXPECT_EQ(ReadAll(dest / "after.txt"), (Bytes{'t', 'a', 'i', 'l'}));
  EXPECT_TRUE(hooks.errors.empty());
}

// Without part2, the run stops at the split entry, so after.txt in part3 is never reached. Only
// the missing-volume line is logged, with an empty name.
TEST_F(VolumeExtract, MissingVolumeIsNotACrcFailure) {
  WriteSet(false, false);
  EXPECT_EQ(Extract(first), 1);
  EXPECT_FALSE(fs::exists(dest / "split.bin"));
  EXPECT_FALSE(fs::exists(dest / "after.txt"));
  ASSERT_EQ(hooks.errors.size(), 1u);
  EXPECT_EQ(hooks.errors[0], Line(TextVolumeMissing, ""));
}

// Both CRC failures are logged against split.bin, yet extraction goes on to after.txt in the third
// volume.
TEST_F(VolumeExtract, DamagedPartIsReportedAndTheFileDropped) {
  WriteSet(true, true);
  EXPECT_EQ(Extract(first), 3);
  EXPECT_FALSE(fs::exists(dest / "split.bin"));
  EXPECT_EQ(ReadAll(dest / "after.txt"), (Bytes{'t', 'a', 'i', 'l'}));
  ASSERT_EQ(hooks.errors.size(), 2u);
  EXPECT_EQ(hooks.errors[0], Line(TextPackedCrcFailed, "split.bin"));
  EXPECT_EQ(hooks.errors[1], Line(TextCrcFailed, "split.bin"));
}

}  // namespace
