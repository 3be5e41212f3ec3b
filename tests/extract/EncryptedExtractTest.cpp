// Encrypted entries and encrypted headers through the extraction driver, over archives
// enciphered here by hand (key derivation and CBC of the crypto library, no packer code):
// the right password extracts, one prompt serves the run, a wrong password gives 112,
// exit code 3 and no file, and headers without a password end the run with 255.
#include <gtest/gtest.h>

#include "crypt/Aes128.h"
#include "crypt/KeyDerivation.h"
#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

using archive_test::EntryFields;
using archive_test::NameBytes;
using archive_test::PutBytes;

// kSaltOne and kSaltTwo differ, so the two salted entries get different keys and IVs; kHeaderSalt
// is used for every enciphered header unit.
const uint8_t kSaltOne[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
const uint8_t kSaltTwo[8] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};
const uint8_t kHeaderSalt[8] = {7, 7, 7, 7, 1, 2, 3, 4};

// Derives key and IV from password and salt, pads the copy with zero bytes up to a whole number of
// 16-byte blocks, then enciphers it in place with CBC. For example, the 6-byte "second" becomes
// one 16-byte block, and the 50-byte text of one.txt becomes 64 bytes.
Bytes Encipher(Bytes data, const char* password, const uint8_t* salt, bool keepHashInput) {
  uint8_t key[16], iv[16];
  ComputeDerivedKey(password, salt, keepHashInput, key, iv);
  data.resize((data.size() + 15) / 16 * 16, 0);
  AesEncryptor aes;
  AesInitEncrypt(aes, key, iv);
  AesEncryptCbc(aes, data.data(), data.size());
  return data;
}

// An encrypted stored entry (version 29, or 36 for the newer hash form) and its data.
struct SecretFile {
  std::string name;
  std::string text;
  // Null for an entry without salt. HeaderFor then leaves the tail empty and the 0x0400 flag
  // clear.
  const uint8_t* salt;
  uint8_t version;
};

EntryFields HeaderFor(const SecretFile& s, const Bytes& packed) {
  EntryFields f;
  f.flags = 0x0004 | (s.salt != nullptr ? 0x0400 : 0);
  f.name = NameBytes(s.name);
  f.version = s.version;
  f.packedSize = static_cast<uint32_t>(packed.size());
  f.unpackedSize = static_cast<uint32_t>(s.text.size());
  f.dataCrc = Crc32(s.text.data(), s.text.size());
  if (s.salt != nullptr) f.tail.assign(s.salt, s.salt + 8);
  return f;
}

// Version 36 or more passes keepHashInput as true. So two.txt is enciphered with true, while
// one.txt and three.txt (version 29) are enciphered with false.
Bytes PackedFor(const SecretFile& s, const char* password) {
  return Encipher(Bytes(s.text.begin(), s.text.end()), password, s.salt, s.version >= 36);
}

// Covers a salted version 29 entry that spans several blocks, a salted version 36 entry and an
// unsalted entry.
const std::vector<SecretFile> kFiles = {
    {"one.txt", "the first secret, longer than one block of sixteen", kSaltOne, 29},
    {"two.txt", "second", kSaltTwo, 36},
    {"three.txt", "no salt at all", nullptr, 29},
};

Bytes EntriesArchive(const char* password) {
  ArchiveBytes a;
  // The clear entry comes first. The wrong-password test expects it to be the only file left in
  // dest.
  a.Stored("plain.txt", TextBytes("in clear"));
  for (const SecretFile& s : kFiles) {
    const Bytes packed = PackedFor(s, password);
    a.Entry(HeaderFor(s, packed), packed);
  }
  return a.End();
}

// Every header after the main block: salt, then the header enciphered in 16-byte units.
Bytes HeaderUnits(const Bytes& header, const char* password) {
  // Each unit is the 8 salt bytes followed by the header enciphered with that salt and
  // keepHashInput false. Because of the padding, the enciphered part is always a multiple of 16
  // bytes.
  Bytes out(kHeaderSalt, kHeaderSalt + 8);
  PutBytes(out, Encipher(header, password, kHeaderSalt, false));
  return out;
}

// Only the marker and the main header stay in clear. Each entry header and the end header are
// enciphered as units, and each entry's data follows its header, enciphered separately with the
// entry's own salt.
Bytes HeadersArchive(const char* password) {
  Bytes all = archive_test::kMarker;
  PutBytes(all, archive_test::MainHeader(0x0080));
  for (const SecretFile& s : kFiles) {
    const Bytes packed = PackedFor(s, password);
    PutBytes(all, HeaderUnits(archive_test::EntryHeader(HeaderFor(s, packed)), password));
    PutBytes(all, packed);
  }
  PutBytes(all, HeaderUnits(archive_test::EndHeader(), password));
  return all;
}

class EncryptedExtractTest : public ExtractTest {
 protected:
  // Checks only the three encrypted entries, because HeadersArchive has no plain.txt.
  void ExpectAllFiles() {
    for (const SecretFile& s : kFiles) {
      EXPECT_EQ(TextBytes(s.text), ReadAll(dest / s.name)) << s.name;
    }
  }
};

// A password in the settings means the prompt hook is never called.
TEST_F(EncryptedExtractTest, EntriesWithTheRightPassword) {
  ExtractSettings settings;
  settings.password = "Kiv pw";
  EXPECT_EQ(ExitOk, Extract(WriteArchive(EntriesArchive("Kiv pw")), settings));
  EXPECT_EQ(0, hooks.passwordAsks);
  EXPECT_TRUE(hooks.errors.empty());
  ExpectAllFiles();
  EXPECT_EQ(TextBytes("in clear"), ReadAll(dest / "plain.txt"));
}

// No password is given in the settings, so the hook's answer is used. A single ask for three
// encrypted entries shows that the answer is kept for the rest of the run.
TEST_F(EncryptedExtractTest, OnePromptServesEveryEntry) {
  hooks.password = "Kiv pw";
  EXPECT_EQ(ExitOk, Extract(WriteArchive(EntriesArchive("Kiv pw"))));
  EXPECT_EQ(1, hooks.passwordAsks);
  ExpectAllFiles();
}

TEST_F(EncryptedExtractTest, AWrongPasswordGives112AndLeavesNoFile) {
  ExtractSettings settings;
  // Differs from the archive password only in the case of its first letter.
  settings.password = "kiv pw";
  EXPECT_EQ(ExitDamaged, Extract(WriteArchive(EntriesArchive("Kiv pw")), settings));
  EXPECT_EQ((std::vector<std::string>{"plain.txt"}), ListTree(dest));
  ASSERT_EQ(kFiles.size(), hooks.errors.size());
  // One CRC failure line per encrypted entry, in archive order.
  for (size_t i = 0; i < kFiles.size(); ++i) {
    EXPECT_EQ(Line("加密文件 %s CRC 失败(密码错误?)", kFiles[i].name), hooks.errors[i]);
  }
}

TEST_F(EncryptedExtractTest, EncryptedHeadersWithThePasswordGiven) {
  ExtractSettings settings;
  settings.password = "Kiv pw";
  EXPECT_EQ(ExitOk, Extract(WriteArchive(HeadersArchive("Kiv pw")), settings));
  EXPECT_EQ(0, hooks.passwordAsks);
  EXPECT_TRUE(hooks.errors.empty());
  ExpectAllFiles();
}

// A single answer serves both deciphering the headers and deciphering the entry data.
TEST_F(EncryptedExtractTest, EncryptedHeadersAskOnceForHeadersAndEntries) {
  hooks.password = "Kiv pw";
  EXPECT_EQ(ExitOk, Extract(WriteArchive(HeadersArchive("Kiv pw"))));
  EXPECT_EQ(1, hooks.passwordAsks);
  ExpectAllFiles();
}

TEST_F(EncryptedExtractTest, EncryptedHeadersWithAWrongPassword) {
  ExtractSettings settings;
  settings.password = "wrong";
  const std::string archive = WriteArchive(HeadersArchive("Kiv pw"));
  EXPECT_EQ(ExitDamaged, Extract(archive, settings));
  EXPECT_TRUE(ListTree(dest).empty());
  ASSERT_FALSE(hooks.errors.empty());
  // Here the first error line names the archive path rather than an entry, and nothing reaches
  // dest.
  EXPECT_EQ(Line("加密文件 %s CRC 失败(密码错误?)", archive), hooks.errors[0]);
}

// An empty answer ends the run through EndProcess (ended is set) with ExitUserBreak after exactly
// one ask.
TEST_F(EncryptedExtractTest, EncryptedHeadersWithoutAPasswordEndTheRun) {
  hooks.password = "";
  EXPECT_EQ(ExitUserBreak, Extract(WriteArchive(HeadersArchive("Kiv pw"))));
  EXPECT_TRUE(ended);
  EXPECT_EQ(1, hooks.passwordAsks);
  EXPECT_TRUE(ListTree(dest).empty());
}

}  // namespace
}  // namespace extract_test
