// The archive reader: a DiskFile that finds where the archive begins inside a file (a module
// carries its archive after its own program image), checks the main block, learns the
// archive-wide flags and then hands out one block header after another, positioned so that
// the caller can read an entry's packed data right after its header.
//
// Typical walk:
//   ArchiveReader reader;
//   if (!reader.Open(path)) ...;                 // TextCannotOpen or TextUnknownArchive logged
//   while (reader.FetchHeader() > 0) {
//     if (reader.currentType == BlockEnd) break;
//     if (reader.currentType == BlockEntry) { ... reader.entry ...; reader.SeekToPackedData(); }
//     reader.SkipToNextBlock();
//   }
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "archive/BlockFormat.h"
#include "crypt/KeyDerivation.h"
#include "crypt/SecureWipe.h"
#include "run/DiskFile.h"
#include "unpack/PackedSource.h"

// Highest header encryption version (and unpack version of service data) understood.
constexpr uint8_t kLastKnownVersion = VersionLzKeepHash;

class ArchiveReader : public PackedSource {
 public:
  // The caller's password (of encrypted service data and headers; it may change while the
  // reader lives); none when null.
  explicit ArchiveReader(const char* callerPassword = nullptr)
      : password(callerPassword != nullptr ? callerPassword : "") {}
  ~ArchiveReader() override = default;

  // Opens the file for reading (TextCannotOpen logged on failure) and identifies it without
  // tolerating damage; when that fails, TextUnknownArchive is logged and the file closed.
  bool Open(const char* name, const WideChar* wideName = nullptr);
  // Identifies a file that is already open (a volume); when it is not an archive,
  // TextUnknownArchive is logged and the run ends with ExitFatal.
  bool OpenOrEnd(bool tolerateDamage);
  // Finds the marker, reads and checks the main block, sets the archive flags and scans for
  // the comment. Leaves the file at the first block after the main block.
  bool IdentifyArchive(bool tolerateDamage);

  // Reads the block at the current position. Returns the header bytes read (> 0), or 0 when
  // there is no further valid block (end of file, damage, wrong password).
  int32_t FetchHeader();
  // Seeks to nextBlockPos.
  void SkipToNextBlock();
  // Reads blocks until one of the type; 0 when none (an end block stops every search but
  // one for end blocks). Polls the user interface every 128th block.
  int32_t FindBlockOfType(uint8_t type);
  // Reads blocks until a service block whose name is exactly `name`; 0 at an end block or
  // when the blocks run out.
  int32_t FindServiceBlock(const char* name);

  // Where the packed data of the current entry (or service block) begins, and a seek there.
  int64_t PackedDataPos() const;
  void SeekToPackedData();
  // The governing header of the current block: the service block for a service block, the
  // entry otherwise.
  const EntryBlock& CurrentHeader() const {
    return currentType == BlockService ? static_cast<const EntryBlock&>(service) : entry;
  }

  // The password for encrypted service data: the caller's one, else the run's.
  const char* Password() const;

  // The stream's view of the reader: the part read goes on when the governing header (the
  // service block given, else the entry) says so; progress counts from the current block.
  bool PartContinues(const EntryBlock* serviceHeader) const override;
  int64_t BlockStart() const override { return currentBlockPos; }
  bool SwitchVolume(UnpackStream* stream, char commandLetter) override;

  const char* password;
  uint8_t markerBytes[kMarkerSize] = {};
  int32_t currentType = 0;
  BlockHeader head;
  MainBlock mainBlock;
  EntryBlock entry;
  ServiceBlock service;
  EndBlock endBlock;
  int64_t currentBlockPos = 0;
  int64_t nextBlockPos = 0;
  int64_t sfxOffset = 0;
  bool isSolid = false;
  bool hasComment = false;
  bool encryptedHeaders = false;
  uint16_t computedHeadCrc = 0;
  bool brokenHeader = false;
  // Encrypted headers: the key schedule and the salt read before the current header.
  DecryptContext headerDecryption;
  uint8_t headerSalt[kSaltSize] = {};

 private:
  // Reads up to count bytes, as many as the file still holds.
  size_t ReadFully(uint8_t* buffer, size_t count);
  bool FindMarker();
  // The bytes of a block header (deciphered when the headers are encrypted).
  size_t ReadHeaderBytes(uint8_t* buffer, size_t count);
  // A header too damaged to use: TextHeaderDamaged with "???", ExitDamaged, brokenHeader.
  int32_t RejectDamagedHeader();
  // Encrypted headers: the salt, the password and the key before a header (8 bytes of salt;
  // the password prompt, or EndRun with ExitUserBreak when none is given), and after it the
  // fill and salt added to nextBlockPos and the CRC rule (TextEncryptedCrcFailed, archive closed).
  bool BeginEncryptedHeader();
  // FetchHeader's work; FetchHeader then ends the header decryption whatever the outcome.
  int32_t ReadBlockHeader();
  void EndHeaderDecryption();
  bool FinishEncryptedHeader(size_t headerBytes);
  void ReportEntryCrc(EntryBlock& block, bool isService);

  std::vector<uint8_t> headerBuffer;
  // Deciphered 16-byte units of the current encrypted header not handed out yet.
  uint8_t cipherUnits[16] = {};
  size_t cipherLeft = 0;
  size_t cipherRead = 0;        // bytes read from the file for the current header
  bool decryptingHeader = false;
  // The password typed for the headers when the caller and the run had none.
  char headerPassword[kPasswordCapacity] = {};
  SecretRegion headerKeyRegion{&headerDecryption, sizeof headerDecryption};
  SecretRegion headerPasswordRegion{headerPassword, sizeof headerPassword};
};
