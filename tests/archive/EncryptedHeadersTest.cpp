// Encrypted headers: an 8-byte salt before every header after the main block, the header in
// whole 16-byte units deciphered with the key of password and salt, the password asked once,
// a wrong password caught by the header CRC (112, archive closed), and the end block that
// reserves space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include "archive/ArchiveComment.h"
#include "archive/ArchiveReader.h"
#include "ArchiveTestSupport.h"
#include "crypt/Aes128.h"
#include "crypt/KeyDerivation.h"
#include "tests/common/AnsiText.h"
#include "ui/Messages.h"

namespace {

using namespace archive_test;

using test_hooks::RunEnded;

// Answers the password prompt with a fixed text (empty: Cancel) and counts the prompts.
class PasswordHooks : public InstalledHooks {
 public:
  bool AskPassword(PasswordPurpose purpose, const char*, char* out, size_t capacity) override {
    ++asks;
    lastPurpose = purpose;
    std::snprintf(out, capacity, "%s", answer.c_str());
    return !answer.empty();
  }
  std::string answer;
  int asks = 0;
  PasswordPurpose lastPurpose = PasswordForEntry;
};

const uint8_t kSaltA[8] = {9, 8, 7, 6, 5, 4, 3, 2};
const uint8_t kSaltB[8] = {1, 1, 2, 3, 5, 8, 13, 21};

// salt + the header enciphered in whole units (zero fill), as an encoder writes it. Headers
// of archives without an encryption version use the older SHA-1 variant.
Bytes Encrypted(const Bytes& header, const char* password, const uint8_t salt[8]) {
  uint8_t key[16], iv[16];
  ComputeDerivedKey(password, salt, false, key, iv);
  Bytes units = header;
  units.resize((header.size() + 15) / 16 * 16, 0);
  AesEncryptor aes;
  AesInitEncrypt(aes, key, iv);
  AesEncryptCbc(aes, units.data(), units.size());
  Bytes out(8 + units.size());
  std::copy(salt, salt + 8, out.begin());
  std::copy(units.begin(), units.end(), out.begin() + 8);
  return out;
}

Bytes StoredHeader(const std::string& name, const std::string& data) {
  EntryFields f;
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(data.size());
  f.dataCrc = Crc32(data.data(), data.size());
  f.name = NameBytes(name);
  return EntryHeader(f);
}

// marker, main block (encrypted headers), entry "a.txt" + data, entry "b.txt" + data, end.
Bytes TwoEntryArchive(const char* password) {
  return Concat({kMarker, MainHeader(0x0080),
                 Encrypted(StoredHeader("a.txt", "first"), password, kSaltA), NameBytes("first"),
                 Encrypted(StoredHeader("b.txt", "second!"), password, kSaltB),
                 NameBytes("second!"), Encrypted(EndHeader(), password, kSaltA)});
}

class EncryptedHeaders : public ::testing::Test {
 protected:
  void SetUp() override { WipeDerivedKeyCache(); }
};

TEST_F(EncryptedHeaders, HeadersAreDecipheredAndPositionsCountSaltAndFill) {
  PasswordHooks hooks;
  TempFile file(TwoEntryArchive("secret"));
  ArchiveReader reader("secret");
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_TRUE(reader.encryptedHeaders);

  const int64_t first = 7 + 13;
  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(BlockEntry, reader.currentType);
  EXPECT_STREQ("a.txt", reader.entry.name);
  EXPECT_EQ(first, reader.currentBlockPos);
  const int64_t headSize = reader.entry.head.headSize;
  const int64_t units = (headSize + 15) / 16 * 16;
  EXPECT_EQ(first + 8 + units, reader.PackedDataPos());
  EXPECT_EQ(first + 8 + units + 5, reader.nextBlockPos);
  EXPECT_EQ(0, std::memcmp(kSaltA, reader.headerSalt, 8));
  reader.SkipToNextBlock();

  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_STREQ("b.txt", reader.entry.name);
  reader.SeekToPackedData();
  char data[8] = {};
  EXPECT_EQ(7, reader.Read(data, 7));
  EXPECT_STREQ("second!", data);
  reader.SkipToNextBlock();

  ASSERT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(BlockEnd, reader.currentType);
  EXPECT_EQ(0, hooks.asks);
  EXPECT_TRUE(hooks.errors.empty());
  EXPECT_EQ(ExitOk, hooks.ExitCode());
}

TEST_F(EncryptedHeaders, ThePasswordIsAskedOnceForAllHeaders) {
  PasswordHooks hooks;
  hooks.answer = "secret";
  TempFile file(TwoEntryArchive("secret"));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(file.Path()));
  int blocks = 0;
  while (reader.FetchHeader() > 0) {
    ++blocks;
    if (reader.currentType == BlockEnd) break;
    reader.SkipToNextBlock();
  }
  EXPECT_EQ(3, blocks);
  EXPECT_EQ(1, hooks.asks);
  EXPECT_EQ(PasswordForHeaders, hooks.lastPurpose);
  // Two salts: two derivations, the third header's key comes from the cache.
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(EncryptedHeaders, AWrongPasswordIsReportedOnceAndClosesTheArchive) {
  PasswordHooks hooks;
  TempFile file(TwoEntryArchive("secret"));
  ArchiveReader reader("Secret");
  // The comment scan meets the first header already.
  EXPECT_TRUE(reader.OpenOrReport(file.Path()));
  EXPECT_TRUE(reader.IdentifyArchive(true));
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.brokenHeader);
  EXPECT_EQ(0, reader.FetchHeader());
  ASSERT_EQ(1u, hooks.errors.size());
  const std::string expected = LoadText(TextEncryptedCrcFailed);
  EXPECT_EQ(expected.substr(0, expected.find("%s")),
            hooks.errors[0].substr(0, expected.find("%s")));
  EXPECT_NE(std::string::npos, hooks.errors[0].find(file.Path()));
  EXPECT_EQ(ExitDamaged, hooks.ExitCode());
}

TEST_F(EncryptedHeaders, NoPasswordEndsTheRunWithUserBreak) {
  PasswordHooks hooks;  // answers with an empty password
  TempFile file(TwoEntryArchive("secret"));
  ArchiveReader reader;
  try {
    reader.Open(file.Path());
    FAIL() << "the run did not end";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ExitUserBreak, ended.code);
  }
  EXPECT_EQ(1, hooks.asks);
  EXPECT_FALSE(reader.IsOpen());
  // The log says why the run ended, with the archive's name.
  ASSERT_EQ(1u, hooks.errors.size());
  EXPECT_EQ(std::string(file.Path()) + Ansi(" 的密码错误"), hooks.errors[0]);
}

TEST_F(EncryptedHeaders, ASaltCutByTheEndOfTheFileEndsTheWalk) {
  PasswordHooks hooks;
  TempFile file(Concat({kMarker, MainHeader(0x0080), Bytes{1, 2, 3}}));
  ArchiveReader reader("secret");
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_EQ(0, reader.FetchHeader());
  EXPECT_TRUE(reader.IsOpen());
}

TEST_F(EncryptedHeaders, AnEndBlockReservingSpaceBeforeSevenZeroBytesIsAccepted) {
  // A unit whose last 7 bytes are zero on disk and which deciphers to an end block with
  // ReservedSpace: its CRC does not match, and it is accepted all the same.
  PasswordHooks hooks;
  uint8_t key[16], iv[16];
  ComputeDerivedKey("secret", kSaltA, false, key, iv);
  Bytes unit(16, 0);
  bool found = false;
  for (uint32_t n = 0; n < 1000000 && !found; ++n) {
    for (int i = 0; i < 4; ++i) unit[i] = static_cast<uint8_t>(n >> (8 * i));
    Aes128 aes;
    AesInitDecrypt(aes, key, iv);
    Bytes plain = unit;
    AesDecryptCbc(aes, plain.data(), 16);
    const uint16_t headSize = static_cast<uint16_t>(plain[5] | (plain[6] << 8));
    const uint16_t crc = static_cast<uint16_t>(~Crc32(plain.data() + 2, 5));
    found = plain[2] == 0x7B && (plain[3] & 0x04) != 0 && headSize >= 7 && headSize <= 16 &&
            static_cast<uint16_t>(plain[0] | (plain[1] << 8)) != crc;
  }
  ASSERT_TRUE(found);
  Bytes salted(kSaltA, kSaltA + 8);
  PutBytes(salted, unit);
  TempFile file(Concat({kMarker, MainHeader(0x0080), salted}));
  ArchiveReader reader("secret");
  ASSERT_TRUE(reader.Open(file.Path()));
  EXPECT_GT(reader.FetchHeader(), 0);
  EXPECT_EQ(BlockEnd, reader.currentType);
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_TRUE(hooks.errors.empty());

  // The same unit with a non-zero byte among the last 7 is a wrong password.
  unit[15] = 1;
  Bytes changed(kSaltA, kSaltA + 8);
  PutBytes(changed, unit);
  TempFile other(Concat({kMarker, MainHeader(0x0080), changed}), "b");
  ArchiveReader second("secret");
  second.OpenOrReport(other.Path());
  second.IdentifyArchive(true);
  EXPECT_FALSE(second.IsOpen());
}

// An encrypted "CMT" block (stored, version 29, salted) in an archive with clear headers.
Bytes EncryptedCommentArchive(const std::string& text, const char* password) {
  uint8_t key[16], iv[16];
  ComputeDerivedKey(password, kSaltB, false, key, iv);
  Bytes packed(text.begin(), text.end());
  packed.resize((packed.size() + 15) / 16 * 16, 0);
  AesEncryptor aes;
  AesInitEncrypt(aes, key, iv);
  AesEncryptCbc(aes, packed.data(), packed.size());
  EntryFields f;
  f.type = 0x7A;
  f.flags = 0x0004 | 0x0400;
  f.packedSize = static_cast<uint32_t>(packed.size());
  f.unpackedSize = static_cast<uint32_t>(text.size());
  f.dataCrc = Crc32(text.data(), text.size());
  f.version = 29;
  f.name = NameBytes("CMT");
  f.tail.assign(kSaltB, kSaltB + 8);
  return Concat({kMarker, MainHeader(), EntryHeader(f), packed, EndHeader()});
}

TEST_F(EncryptedHeaders, AnEncryptedCommentIsReadOnlyWithAKnownPassword) {
  PasswordHooks hooks;
  hooks.answer = "never asked";
  const std::string text = "Setup=setup.exe\r\nSilent=1\r\n";
  TempFile file(EncryptedCommentArchive(text, "cmt pw"));
  {
    ArchiveReader reader("cmt pw");
    ASSERT_TRUE(reader.Open(file.Path()));
    ASSERT_TRUE(reader.hasComment);
    GrowArray<uint8_t> out;
    ASSERT_TRUE(ReadComment(reader, out));
    EXPECT_EQ(text, std::string(out.items, out.items + out.count));
  }
  {
    // No password known: no comment, and no prompt for it.
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(file.Path()));
    GrowArray<uint8_t> out;
    EXPECT_FALSE(ReadComment(reader, out));
  }
  {
    // The run's remembered password serves a reader without a password of its own.
    std::strcpy(::Run().password, "cmt pw");
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(file.Path()));
    GrowArray<uint8_t> out;
    EXPECT_TRUE(ReadComment(reader, out));
    ::Run().password[0] = 0;
  }
  EXPECT_EQ(0, hooks.asks);
}

// A header that fails part-way (cut by the end of the file, too short, impossible sizes)
// must not leave the header cipher on: the volume switch then opens the next volume into the
// same reader, and its plain marker and main block must be read as they are.
TEST_F(EncryptedHeaders, AFailedHeaderLeavesTheNextVolumeReadInClear) {
  Bytes shortHead = Head(0x74, 0);
  SetHeadSize(shortHead, 6);
  SealHeader(shortHead);
  EntryFields hugeSizes;
  hugeSizes.flags = 0x0100;  // the high size words are present
  hugeSizes.packedHigh = 0x80000000u;
  hugeSizes.name = NameBytes("huge.bin");
  struct Case {
    const char* name;
    Bytes afterMain;
  };
  const Case cases[] = {
      {"a unit cut by the end of the file", Concat({Bytes(kSaltA, kSaltA + 8), Bytes(10, 0x5A)})},
      {"a head size below 7", Encrypted(shortHead, "secret", kSaltA)},
      {"sizes beyond 63 bits", Encrypted(EntryHeader(hugeSizes), "secret", kSaltB)},
  };
  TempFile plain(Concat({kMarker, MainHeader(), StoredHeader("plain.txt", "clear"),
                         NameBytes("clear"), EndHeader()}), "_plain");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PasswordHooks hooks;
    TempFile damaged(Concat({kMarker, MainHeader(0x0080), c.afterMain}));
    ArchiveReader reader("secret");
    ASSERT_TRUE(reader.Open(damaged.Path()));
    EXPECT_EQ(0, reader.FetchHeader());

    // As the volume switch does: close, open the next file, identify it.
    reader.Close();
    ASSERT_TRUE(reader.OpenExisting(plain.Path()));
    ASSERT_TRUE(reader.IdentifyArchive(false));
    EXPECT_FALSE(reader.encryptedHeaders);
    ASSERT_GT(reader.FetchHeader(), 0);
    EXPECT_EQ(BlockEntry, reader.currentType);
    EXPECT_STREQ("plain.txt", reader.entry.name);
  }
}

}  // namespace
