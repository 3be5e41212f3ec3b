// Decodes the packed data of the reference archives' entries (written by an independent writer
// of the format) and compares each result with the CRC-32 and size in its entry header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crypt/Crc32.h"
#include "tests/unpack/LzStreamForTests.h"
#include "unpack/LzDecoder.h"

namespace {

using namespace lztest;

// Returns an empty vector when the file cannot be opened, and the tests below treat that as the
// archive being absent. Otherwise it reads the whole file in 64 KiB chunks.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return data;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
  return data;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. The caller must keep at + 1 inside the vector.
uint32_t Get16(const std::vector<uint8_t>& d, size_t at) { return d[at] | (d[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& d, size_t at) {
  // The top byte is cast before the shift, so the shift by 24 is done in uint32_t rather than int.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Header fields of an entry or service block, plus a copy of the packed bytes that follow that
// header.
struct PackedEntry {
  uint32_t blockType = 0;
  uint32_t flags = 0;
  std::string name;
  uint32_t unpackVersion = 0;
  uint32_t method = 0;
  uint32_t dataCrc = 0;
  uint64_t unpackedSize = 0;
  std::vector<uint8_t> packed;
};

// Walks the blocks of an archive whose headers are not encrypted.
bool ReadEntries(const std::vector<uint8_t>& archive, std::vector<PackedEntry>& entries) {
  static const uint8_t marker[7] = {'K', 'i', 'v', '!', 0x1A, 0x07, 0x00};
  // The archive must begin with the 7-byte marker, and the first block header starts right after
  // it.
  if (archive.size() < 7 || std::memcmp(archive.data(), marker, 7) != 0) return false;
  size_t pos = 7;
  // Each block header holds its type at +2, its flags at +3 and its total header size at +5. A
  // header smaller than 7 bytes, or one running past the end, makes the whole archive unreadable.
  while (pos + 7 <= archive.size()) {
    uint32_t type = archive[pos + 2];
    uint32_t flags = Get16(archive, pos + 3);
    uint32_t headSize = Get16(archive, pos + 5);
    if (headSize < 7 || pos + headSize > archive.size()) return false;
    size_t next = pos + headSize;
    if (type == 0x73 && (flags & 0x80)) return false;  // encrypted headers
    // Entry blocks (0x74) and service blocks (0x7A) share one layout. It holds packed size +7,
    // unpacked size +11, CRC +16, version +24, method +25, name length +26 and the name from +32.
    if (type == 0x74 || type == 0x7A) {
      PackedEntry e;
      e.blockType = type;
      e.flags = flags;
      uint64_t packedSize = Get32(archive, pos + 7);
      e.unpackedSize = Get32(archive, pos + 11);
      e.dataCrc = Get32(archive, pos + 16);
      e.unpackVersion = archive[pos + 24];
      e.method = archive[pos + 25];
      uint32_t nameLength = Get16(archive, pos + 26);
      size_t nameAt = pos + 32;
      // Flag 0x100 adds the high 32 bits of both sizes at +32 and +36, which moves the name 8
      // bytes later. For example, a low word of 0x10 and a high word of 1 give 0x100000010.
      if (flags & 0x100) {
        packedSize |= static_cast<uint64_t>(Get32(archive, pos + 32)) << 32;
        e.unpackedSize |= static_cast<uint64_t>(Get32(archive, pos + 36)) << 32;
        nameAt += 8;
      }
      e.name.assign(archive.begin() + nameAt, archive.begin() + nameAt + nameLength);
      if (next + packedSize > archive.size()) return false;
      e.packed.assign(archive.begin() + next, archive.begin() + next + packedSize);
      // The packed data sits right after the header, so the next block starts past it.
      next += packedSize;
      entries.push_back(e);
    } else if (type == 0x7B) {
      // Type 0x7B ends the walk, and anything after it is ignored.
      break;
    } else if (flags & 0x8000) {
      // Other blocks with flag 0x8000 carry a data area, and its 32-bit size at +7 is skipped.
      next += Get32(archive, pos + 7);
    }
    pos = next;
  }
  return true;
}

std::string SuitePath(const std::string& name) {
  return std::string(KIV_SOURCE_DIR) + "/../shared/reference-archives/archives/" + name + "/" +
         name + ".kiv";
}

struct Outcome {
  int decoded = 0;
  int matched = 0;
  std::vector<std::string> mismatches;
};

// Entries in archive order through one decoder (solid entries continue it; stored entries do
// not touch it); service blocks through a short-lived decoder of their own, as the comment
// reader does.
Outcome DecodeArchive(const std::string& name, size_t piece) {
  Outcome outcome;
  // A missing file reads as empty and fails the marker check, so it is reported as "unreadable
  // archive".
  std::vector<uint8_t> archive = ReadFile(SuitePath(name));
  std::vector<PackedEntry> entries;
  if (!ReadEntries(archive, entries)) {
    outcome.mismatches.push_back("unreadable archive");
    return outcome;
  }
  MemoryIo io;
  io.maxPiece = piece;
  LzDecoder decoder(&io);
  decoder.AttachWindow(nullptr);
  for (const PackedEntry& e : entries) {
    bool directory = e.blockType == 0x74 && (e.flags & 0xE0) == 0xE0;
    // Skipped entries count as neither decoded nor matched.
    if (directory || e.method == 0x30 || (e.flags & 0x04) != 0) continue;  // stored, encrypted
    io.SetPacked(e.packed);
    // The output is cleared so that the CRC below covers only this entry's bytes.
    io.output.clear();
    if (e.blockType == 0x7A) {
      MemoryIo serviceIo(e.packed);
      LzDecoder service(&serviceIo);
      service.AttachWindow(nullptr);
      service.unpackedTarget = static_cast<int64_t>(e.unpackedSize);
      service.Unpack(e.unpackVersion, false);
      // The service output is copied into io.output so that the common CRC and size check applies
      // to it.
      io.output = serviceIo.output;
    } else {
      decoder.unpackedTarget = static_cast<int64_t>(e.unpackedSize);
      // Flag 0x10 tells Unpack to continue from the previous entry's decoder state instead of
      // starting fresh.
      decoder.Unpack(e.unpackVersion, (e.flags & 0x10) != 0);
    }
    ++outcome.decoded;
    uint32_t crc = Crc32(io.output.data(), io.output.size());
    // Both the CRC and the exact size must agree, and a failure records the entry's name.
    if (crc == e.dataCrc && io.output.size() == e.unpackedSize) {
      ++outcome.matched;
    } else {
      outcome.mismatches.push_back(e.name);
    }
  }
  return outcome;
}

class LzReferenceArchiveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LzReferenceArchiveTest, EntriesMatchTheirCrc) {
  std::string name = GetParam();
  if (ReadFile(SuitePath(name)).empty()) GTEST_SKIP() << "reference archives not present";
  // Each archive is decoded twice, with io.maxPiece set to SIZE_MAX and then to 1000, and both
  // runs must match.
  for (size_t piece : {SIZE_MAX, size_t{1000}}) {
    Outcome o = DecodeArchive(name, piece);
    // This fails an archive in which every entry was skipped, so nothing was decoded.
    EXPECT_GT(o.decoded, 0);
    EXPECT_EQ(o.matched, o.decoded) << ::testing::PrintToString(o.mismatches);
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, LzReferenceArchiveTest,
                         ::testing::Values("lz_text", "lz_codes", "filter_vm", "solid_basic",
                                           "comment_lz"));

// The damaged case: its LZ entry decodes, but to data that does not match the stored CRC.
TEST(LzReferenceArchiveDamageTest, WrongCrcIsNoticed) {
  if (ReadFile(SuitePath("dmg_data_crc")).empty()) GTEST_SKIP() << "reference archives not present";
  Outcome o = DecodeArchive("dmg_data_crc", SIZE_MAX);
  EXPECT_GT(o.decoded, 0);
  // Exactly one entry, the damaged one, must be reported.
  EXPECT_EQ(o.mismatches.size(), 1u);
}

}  // namespace
