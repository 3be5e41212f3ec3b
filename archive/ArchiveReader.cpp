#include "archive/ArchiveReader.h"

#include <cstring>
#include <new>
#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "archive/ArchiveTexts.h"
#include "archive/HeaderParse.h"
#include "archive/NameCharsets.h"
#include "run/PollUserInterface.h"
#include "run/RunHooks.h"

namespace {

// Blocks read between two polls of the user interface while searching.
constexpr uint32_t kPollInterval = 128;
// Marker and main block: the first encrypted header starts after them.
constexpr int64_t kClearPrefix = kMarkerSize + kMainHeadSize;
constexpr char kServiceSuffix[] = "- ???";

}  // namespace

size_t ArchiveReader::ReadFully(uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const int64_t n = Read(buffer + done, count - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int32_t ArchiveReader::RejectDamagedHeader() {
  UiError(TextHeaderDamaged, kUnknownName);
  brokenHeader = true;
  RecordExitCode(ExitDamaged);
  return 0;
}

size_t ArchiveReader::ReadHeaderBytes(uint8_t* buffer, size_t count) {
  if (!decryptingHeader) return ReadFully(buffer, count);
  // Whole 16-byte units are read and deciphered; what a read does not take waits for the next.
  size_t done = 0;
  while (done < count) {
    if (cipherLeft == 0) {
      const size_t got = ReadFully(cipherUnits, sizeof cipherUnits);
      cipherRead += got;
      if (got < sizeof cipherUnits) break;  // a unit cut by the end of the file is no header
      DecryptCbc(headerDecryption, cipherUnits, sizeof cipherUnits);
      cipherLeft = sizeof cipherUnits;
    }
    const size_t take = count - done < cipherLeft ? count - done : cipherLeft;
    std::memcpy(buffer + done, cipherUnits + sizeof cipherUnits - cipherLeft, take);
    cipherLeft -= take;
    done += take;
  }
  return done;
}

bool ArchiveReader::BeginEncryptedHeader() {
  decryptingHeader = false;
  if (ReadFully(headerSalt, sizeof headerSalt) < sizeof headerSalt) return false;
  const char* password = Password();
  if (password[0] == 0) password = headerPassword;
  if (password[0] == 0) {
    // Asked once: the typed password serves every later header of this reader.
    if (!Hooks().AskPassword(PasswordForHeaders, NarrowName(), headerPassword,
                             sizeof headerPassword)) {
      SecureWipe(headerPassword, sizeof headerPassword);
    }
    headerPassword[sizeof headerPassword - 1] = 0;
    if (headerPassword[0] == 0) {
      // The name first: closing the archive forgets it.
      char name[kPathCapacity];
      std::memcpy(name, NarrowName(), sizeof name);
      name[sizeof name - 1] = 0;
      Close();
      FailNoPassword(name);
    }
    // The run remembers it, as the prompt does: the entries and later readers use it.
    RunState& run = Run();
    if (run.password[0] == 0) std::memcpy(run.password, headerPassword, sizeof run.password);
    password = headerPassword;
  }
  DeriveKey(headerDecryption, password, headerSalt, mainBlock.encryptVersion >= 36, false);
  cipherLeft = 0;
  cipherRead = 0;
  decryptingHeader = true;
  return true;
}

bool ArchiveReader::FinishEncryptedHeader(size_t headerBytes) {
  decryptingHeader = false;
  SecureWipe(cipherUnits, sizeof cipherUnits);
  // The fill up to whole units and the salt lie between this header and what follows it.
  nextBlockPos += static_cast<int64_t>(cipherRead - headerBytes) + static_cast<int64_t>(kSaltSize);
  if (computedHeadCrc == head.headCrc) return true;
  if (currentType == BlockEnd && (endBlock.head.blockFlags & ReservedSpace) != 0) {
    // An end block that reserves space is accepted when the 7 bytes of the file just before
    // the position reached are all zero.
    const uint64_t position = Tell();
    uint8_t last[7] = {1};
    if (position >= sizeof last && SeekQuiet(static_cast<int64_t>(position - sizeof last), SeekBegin) &&
        ReadFully(last, sizeof last) == sizeof last) {
      bool zero = true;
      for (uint8_t byte : last) zero = zero && byte == 0;
      Seek(static_cast<int64_t>(position), SeekBegin);
      if (zero) return true;
    }
    Seek(static_cast<int64_t>(position), SeekBegin);
  }
  UiError(TextEncryptedCrcFailed, NarrowName());
  Close();
  brokenHeader = true;
  RecordExitCode(ExitDamaged);
  return false;
}

void ArchiveReader::ReportEntryCrc(EntryBlock& block, bool isService) {
  if (isService) {
    const size_t length = std::strlen(block.name);
    if (length + sizeof kServiceSuffix <= sizeof block.name) {
      std::memcpy(block.name + length, kServiceSuffix, sizeof kServiceSuffix);
    }
  }
  brokenHeader = true;
  RecordExitCode(ExitMinor);
  char shown[kPathCapacity];
  OemNameToAnsi(block.name, shown, sizeof shown);
  UiError(TextHeaderDamaged, shown);
}

int32_t ArchiveReader::FetchHeader() {
  const int32_t result = ReadBlockHeader();
  // Every way out leaves the header cipher off: what is read next (packed data, or the plain
  // marker and main block of the next volume) is never deciphered with this header's key.
  EndHeaderDecryption();
  return result;
}

void ArchiveReader::EndHeaderDecryption() {
  if (!decryptingHeader && cipherLeft == 0) return;
  decryptingHeader = false;
  cipherLeft = 0;
  SecureWipe(cipherUnits, sizeof cipherUnits);
}

int32_t ArchiveReader::ReadBlockHeader() {
  const uint64_t position = Tell();
  // A position that leaves no room for a header and its sizes cannot come from a sound walk.
  if (position > static_cast<uint64_t>(INT64_MAX) - 0x1FFFFFFFFull) return 0;
  currentBlockPos = static_cast<int64_t>(position);
  const bool decrypting = encryptedHeaders && currentBlockPos >= sfxOffset + kClearPrefix;
  if (decrypting && !BeginEncryptedHeader()) return 0;

  uint8_t common[kCommonHeadSize];
  const size_t got = ReadHeaderBytes(common, sizeof common);
  if (got < kCommonHeadSize) {
    // Nothing more, or a head cut by the end of the file.
    const int64_t size = static_cast<int64_t>(Length());
    if (got > 0 || currentBlockPos > size || nextBlockPos > size) {
      UiError(TextUnexpectedEnd, "");
      RecordExitCode(ExitMinor);
    }
    return 0;
  }
  const BlockHeader common7 = ParseCommonHead(common);
  if (common7.headSize < kCommonHeadSize) return RejectDamagedHeader();

  const size_t wanted = HeaderBytesToRead(common7);
  if (headerBuffer.size() < wanted) headerBuffer.resize(wanted);
  uint8_t* bytes = headerBuffer.data();
  std::memcpy(bytes, common, kCommonHeadSize);
  // A header cut by the end of the file holds fewer bytes; the fields beyond read as 0.
  const size_t held =
      kCommonHeadSize + ReadHeaderBytes(bytes + kCommonHeadSize, wanted - kCommonHeadSize);

  uint64_t next = position + common7.headSize;
  size_t crcLength = held;
  head = common7;
  switch (common7.blockType) {
    case BlockMain:
      ParseMainBlock(bytes, held, mainBlock);
      break;
    case BlockEntry:
    case BlockService: {
      const bool isService = common7.blockType == BlockService;
      EntryBlock& block = isService ? static_cast<EntryBlock&>(service) : entry;
      const EntryParse parse =
          ParseEntryBlock(bytes, held, isService, block, isService ? &service.serviceData : nullptr);
      if (parse.sizesDamaged || block.fullPackedSize > static_cast<uint64_t>(INT64_MAX) - next) {
        currentType = common7.blockType;
        return RejectDamagedHeader();
      }
      next += block.fullPackedSize;
      crcLength = parse.crcLength;
      // Under encrypted headers a wrong CRC means a wrong password (TextEncryptedCrcFailed below);
      // the name deciphered with it is noise and is not shown.
      if (HeaderCrc(bytes, crcLength) != common7.headCrc && !decrypting) {
        ReportEntryCrc(block, isService);
      }
      break;
    }
    case BlockEnd:
      ParseEndBlock(bytes, held, endBlock);
      break;
    default:
      next += ParseOtherDataSize(bytes, held);
      break;
  }
  computedHeadCrc = HeaderCrc(bytes, crcLength);
  currentType = common7.blockType;
  nextBlockPos = static_cast<int64_t>(next);

  if (decrypting && !FinishEncryptedHeader(held)) return 0;
  if (nextBlockPos <= currentBlockPos) return RejectDamagedHeader();
  return static_cast<int32_t>(held);
}

const char* ArchiveReader::Password() const {
  return password[0] != 0 ? password : Run().password;
}

bool ArchiveReader::PartContinues(const EntryBlock* serviceHeader) const {
  const EntryBlock& governing = serviceHeader != nullptr ? *serviceHeader : entry;
  return (governing.head.blockFlags & ContinuesInNext) != 0;
}

void ArchiveReader::SkipToNextBlock() {
  // A damaged size may point further than the system can seek; past the end of the file is
  // where such a walk stands then, and the next FetchHeader reports the unexpected end.
  if (!SeekQuiet(nextBlockPos, SeekBegin)) Seek(static_cast<int64_t>(Length()), SeekBegin);
}

int64_t ArchiveReader::PackedDataPos() const {
  return nextBlockPos - static_cast<int64_t>(CurrentHeader().fullPackedSize);
}

void ArchiveReader::SeekToPackedData() { Seek(PackedDataPos(), SeekBegin); }

int32_t ArchiveReader::FindBlockOfType(uint8_t type) {
  for (uint32_t blocks = 1;; ++blocks) {
    const int32_t size = FetchHeader();
    if (size == 0) return 0;
    if (type != BlockEnd && currentType == BlockEnd) return 0;
    if (blocks % kPollInterval == 0) PollUserInterface();
    if (currentType == type) return size;
    SkipToNextBlock();
  }
}

int32_t ArchiveReader::FindServiceBlock(const char* name) {
  for (;;) {
    const int32_t size = FetchHeader();
    if (size == 0 || currentType == BlockEnd) return 0;
    if (currentType == BlockService && std::strcmp(service.name, name) == 0) return size;
    SkipToNextBlock();
  }
}

bool ArchiveReader::FindMarker() {
  // The search buffer exists only during the search. It starts with the last 6 of the 7 bytes
  // already read, so that a marker beginning at offsets 1 to 6 is found too; the limit stays:
  // the marker must begin at an offset of at most kMarkerSearchSize - 16.
  uint8_t* buffer = new (std::nothrow) uint8_t[kMarkerSearchSize];
  if (buffer == nullptr) OutOfMemory();
  constexpr size_t kCarried = kMarkerSize - 1;
  std::memcpy(buffer, markerBytes + 1, kCarried);
  const uint64_t start = Tell() - kCarried;
  const size_t n = kCarried + ReadFully(buffer + kCarried, kMarkerSearchSize - 16);
  uint8_t marker[kMarkerSize];
  RevealPattern(kArchiveMarker, marker);
  bool found = false;
  size_t at = 0;
  for (size_t i = 0; i + kMarkerSize <= n; ++i) {
    if (buffer[i] == marker[0] && std::memcmp(buffer + i, marker, kMarkerSize) == 0) {
      found = true;
      at = i;
      break;
    }
  }
  delete[] buffer;
  if (!found) return false;
  sfxOffset = static_cast<int64_t>(start + at);
  Seek(sfxOffset, SeekBegin);
  return ReadFully(markerBytes, kMarkerSize) == kMarkerSize;
}

bool ArchiveReader::IdentifyArchive(bool tolerateDamage) {
  encryptedHeaders = false;
  if (ReadFully(markerBytes, kMarkerSize) < kMarkerSize) return false;
  sfxOffset = 0;
  if (!IsMarker(markerBytes) && !FindMarker()) return false;

  if (FetchHeader() == 0) return false;
  SkipToNextBlock();
  if (currentType != BlockMain || computedHeadCrc != mainBlock.head.headCrc) {
    UiError(TextArchiveHeaderDamaged, "");
    if (!tolerateDamage) return false;
  }
  const uint16_t flags = mainBlock.head.blockFlags;
  isSolid = (flags & SolidArchive) != 0;
  hasComment = (flags & OldMainComment) != 0;
  encryptedHeaders = (flags & EncryptedHeaders) != 0;
  if (mainBlock.encryptVersion > kLastKnownVersion) {
    RecordExitCode(ExitMinor);
    return false;
  }

  // A "CMT" service block among the service blocks right after the main block is the comment.
  const int64_t savedCurrent = currentBlockPos;
  const int64_t savedNext = nextBlockPos;
  {
    SavedPosition saved(*this);
    while (FetchHeader() > 0 && currentType == BlockService) {
      if (std::strcmp(service.name, "CMT") == 0) hasComment = true;
      SkipToNextBlock();
    }
  }
  currentBlockPos = savedCurrent;
  nextBlockPos = savedNext;
  return true;
}

bool ArchiveReader::Open(const char* name, const WideChar* wideName) {
  if (!OpenOrReport(name, wideName)) return false;
  if (IdentifyArchive(false)) return true;
  UiError(TextUnknownArchive, NarrowName());
  Close();
  return false;
}

bool ArchiveReader::OpenOrEnd(bool tolerateDamage) {
  if (IdentifyArchive(tolerateDamage)) return true;
  UiError(TextUnknownArchive, NarrowName());
  EndRun(ExitFatal);
}
