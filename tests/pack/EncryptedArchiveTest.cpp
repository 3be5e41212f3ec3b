// The packer's encryption: the cipher sink, the salted entry header, headers enciphered with
// one salt per archive, and archives read back by the reader and the extraction driver.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "archive/ArchiveReader.h"
#include "crypt/Aes128.h"
#include "crypt/KeyDerivation.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "pack/ArchiveWriter.h"
#include "pack/EntryCipher.h"

namespace {

using namespace archive_test;

// Reads the whole file as bytes; a file that cannot be opened gives an empty result.
Bytes ReadBack(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VectorSink : public PackedSink {
 public:
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  Bytes bytes;
};

// A fixed salt, so the packing side and Decipher derive the same key.
const uint8_t kSalt[8] = {3, 1, 4, 1, 5, 9, 2, 6};

// Takes the data by value and deciphers that copy in place, so padding bytes after the plain text
// remain in the result.
Bytes Decipher(Bytes data, const char* password, const uint8_t salt[8], bool keep) {
  DecryptContext context;
  DeriveKey(context, password, salt, keep, false);
  DecryptCbc(context, data.data(), static_cast<int64_t>(data.size()));
  return data;
}

TEST(EncryptingSink, OutputIsWholeBlocksThatDecipherToTheInput) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{16}, size_t{4095}, size_t{4096}, size_t{10001}}) {
    Bytes plain(size);
    for (size_t i = 0; i < size; ++i) plain[i] = static_cast<uint8_t>(i * 13 + 7);
    PackCipher cipher("pw", kSalt, false);
    VectorSink out;
    EncryptingSink sink(cipher, out);
    // Fed in uneven pieces.
    for (size_t at = 0; at < size; at += 777) sink.Put(plain.data() + at, std::min<size_t>(777, size - at));
    sink.Finish();
    // Finish pads up to whole 16-byte blocks: 10001 bytes give 10016, and 0 bytes give no output
    // at all.
    EXPECT_EQ((size + 15) / 16 * 16, out.bytes.size()) << size;
    Bytes back = Decipher(out.bytes, "pw", kSalt, false);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin())) << size;
    // The padding added to fill the last block deciphers to zero bytes.
    for (size_t i = size; i < back.size(); ++i) EXPECT_EQ(0, back[i]);
  }
}

TEST(EncryptedHeaderBytes, SaltFollowsTheNameAndFlagsAreSet) {
  ArchiveEntry e;
  e.name = "a.txt";
  e.unpackVersion = 29;
  e.encrypted = e.salted = true;
  std::memcpy(e.salt, kSalt, 8);
  e.extendedTimes = false;
  const Bytes h = ArchiveWriter::EntryHeaderBytes(e);
  // 32 fixed header bytes, then the 5-byte name, then the 8-byte salt.
  ASSERT_EQ(32u + 5 + 8, h.size());
  // The flags word is bytes 3 and 4, little-endian; with extended times off it must hold exactly
  // these two bits.
  EXPECT_EQ(0x04 | 0x0400, h[3] | (h[4] << 8));
  EXPECT_EQ(Bytes(kSalt, kSalt + 8), Bytes(h.end() - 8, h.end()));
}

class EncryptedWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One file per test name, so tests never share an archive.
    path = std::string(KIV_BINARY_DIR) + "/pack_encrypted_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".kiv";
    // Clears cached derived keys so each test derives its keys afresh.
    WipeDerivedKeyCache();
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

TEST_F(EncryptedWriterTest, HeadersAreEncipheredWithOneSaltAndReadBack) {
  InstalledHooks hooks;
  const std::string data = "some data that is enciphered too";
  {
    DiskFile out;
    ASSERT_TRUE(out.CreateNew(path.c_str()));
    ArchiveWriter writer(out);
    // Must come before Begin; the next test shows that EncryptHeaders fails once Begin has run.
    ASSERT_TRUE(writer.EncryptHeaders("hdr pw"));
    ASSERT_TRUE(writer.Begin());
    ArchiveEntry e;
    e.name = "dir\\f.txt";
    e.unpackVersion = 29;
    e.encrypted = e.salted = true;
    std::memcpy(e.salt, kSalt, 8);
    PackCipher cipher("hdr pw", kSalt, false);
    const Bytes packed = cipher.EncryptPadded(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    e.packedSize = packed.size();
    e.unpackedSize = data.size();
    e.dataCrc = Crc32(data.data(), data.size());
    // Taken before WriteEntry, so RewriteEntryHeader below overwrites the same header rather than
    // appending another one.
    const uint64_t headerPos = writer.Position();
    ASSERT_TRUE(writer.WriteEntry(e, packed.data()));
    // A rewrite in place keeps the salt and the length.
    ASSERT_TRUE(writer.RewriteEntryHeader(headerPos, e));
    ASSERT_TRUE(writer.End());
    out.Close();
  }
  const Bytes file = ReadBack(path.c_str());
  // Marker and main block in clear, the main block saying EncryptedHeaders.
  ASSERT_GT(file.size(), 20u + 8);
  // Byte 3 of the main block, past the 7-byte marker, carries the flag bit tested here.
  EXPECT_EQ(0x80, file[7 + 3] & 0x80);
  // Both headers start with the same salt; the password is nowhere.
  const Bytes salt(file.begin() + 20, file.begin() + 28);
  const size_t endAt = file.size() - 8 - 16;
  EXPECT_EQ(salt, Bytes(file.begin() + endAt, file.begin() + endAt + 8));
  const std::string text(file.begin(), file.end());
  // The password must not appear anywhere in the file as plain text.
  EXPECT_EQ(std::string::npos, text.find("hdr pw"));

  ArchiveReader reader("hdr pw");
  ASSERT_TRUE(reader.Open(path.c_str()));
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ("dir\\f.txt", reader.entry.name);
  EXPECT_TRUE(reader.entry.Has(Encrypted));
  EXPECT_TRUE(reader.entry.Has(Salted));
  reader.SeekToPackedData();
  Bytes packed(reader.entry.packedSize);
  ASSERT_EQ(static_cast<int64_t>(packed.size()), reader.Read(packed.data(), packed.size()));
  // Uses the salt the reader parsed from the header; only the first data.size() bytes are
  // compared, since the rest is block padding.
  const Bytes plain = Decipher(packed, "hdr pw", reader.entry.salt, false);
  EXPECT_EQ(data, std::string(plain.begin(), plain.begin() + data.size()));
  reader.SkipToNextBlock();
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(BlockEnd, reader.currentType);
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(EncryptedWriterTest, NoHeaderEncryptionWithoutAPasswordOrAfterBegin) {
  DiskFile out;
  ASSERT_TRUE(out.CreateNew(path.c_str()));
  ArchiveWriter writer(out);
  // An empty and a null password are both refused, and refused again once Begin has run.
  EXPECT_FALSE(writer.EncryptHeaders(""));
  EXPECT_FALSE(writer.EncryptHeaders(nullptr));
  ASSERT_TRUE(writer.Begin());
  EXPECT_FALSE(writer.EncryptHeaders("late"));
  out.Close();
}

}  // namespace
