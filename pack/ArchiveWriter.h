// The packer's archive writer: an optional module image (a self-extractor) first, then the
// marker, the main block, an optional stored comment ("CMT" service block), entry blocks
// each followed by its packed data, and the end block.
//
//   DiskFile out; out.CreateOrReport(path);
//   ArchiveWriter writer(out);
//   writer.WriteModule(moduleBytes, moduleSize);      // optional, first
//   writer.Begin(solid);
//   writer.WriteComment(text, size);                  // optional, before the first entry
//   ArchiveEntry e; e.name = "docs\\a.txt"; ... e.packedSize = n; e.dataCrc = crc;
//   writer.WriteEntry(e, packed);                     // or WriteEntryHeader + WriteData
//   writer.End();
//
// Entry names are narrow (ANSI code page) with "\" or "/" as separators; the writer stores
// them in the OEM code page and, when the name is not plain ASCII, adds the compact Unicode
// form of the wide name (narrow name, NUL, encoding), which every reader of the format
// understands. Sizes of 4 GiB or more (and an unpacked size of exactly 0xFFFFFFFF, which would
// read as "no size") are written with WideSizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "archive/BlockFormat.h"
#include "crypt/SecureWipe.h"
#include "platform/FileSystem.h"
#include "run/DiskFile.h"
#include "platform/TimeStamp.h"
#include "platform/Types.h"

// The module image must leave the marker where readers find it.
constexpr size_t kLargestModule = kLastMarkerOffset;

struct ArchiveEntry {
  const char* name = nullptr;             // ANSI code page; "/" or "\" separators
  const WideChar* wideName = nullptr;     // optional; made from name when null
  bool directory = false;
  uint64_t unpackedSize = 0;
  uint64_t packedSize = 0;
  uint32_t dataCrc = 0;                   // standard CRC-32 of the unpacked data
  uint32_t attributes = kAttrArchive;     // Windows attributes (kAttrDirectory for a directory)
  uint8_t hostSystem = HostWindows;
  uint8_t method = MethodStored;          // MethodStored, or packed up to MethodBest
  uint8_t unpackVersion = VersionStored;  // VersionStored for stored data, VersionLz for LZ/PPM
  bool solid = false;                     // decoding continues from the previous entry
  FileStamp modified;                     // unset: the DOS time 0
  FileStamp created;                      // optional
  FileStamp accessed;                     // optional
  // Write the high size words even for small sizes (keeps the header's length fixed when it is
  // rewritten with sizes known only after packing).
  bool wideSizes = false;
  // Write the extended times: sub-second parts and odd seconds of the modification time,
  // creation and access times. Written only when one of them carries something.
  bool extendedTimes = true;
  // The packed data is enciphered (flag Encrypted); with salted, the key was derived with
  // this salt, which the header carries (flag Salted). The writer does not encipher data
  // itself: the caller hands it enciphered bytes (pack/EntryCipher.h).
  bool encrypted = false;
  bool salted = false;
  uint8_t salt[kSaltSize] = {};
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(DiskFile& out) : out(out) {}

  // Writes the module image (a self-extractor) before the archive. False when the archive has
  // begun or the image is larger than kLargestModule.
  bool WriteModule(const void* image, size_t size);
  // Enciphers every header after the main block with the key of `password` and one random
  // salt of the archive, which is written before each header (EncryptedHeaders in the main
  // block). Only before Begin. False when no random salt could be had or the password is
  // empty. The password itself is never written.
  bool EncryptHeaders(const char* password);
  // Writes the marker and the main block (SolidArchive when solid).
  bool Begin(bool solid = false);
  // Writes a stored comment as a "CMT" service block (wide: the text is UTF-16LE). Only
  // between Begin and the first entry, where readers look for it.
  bool WriteComment(const void* text, size_t size, bool wide = false);
  // Writes an entry's header; the caller then writes exactly packedSize bytes with WriteData.
  bool WriteEntryHeader(const ArchiveEntry& entry);
  // For data whose packed size, CRC or unpacked size is known only after packing: the file
  // position of the header about to be written (call before WriteEntryHeader), and a rewrite
  // of that header in place, which must come out exactly as long as the first one (set
  // wideSizes in both when a size may reach 4 GiB). The file position is restored. With
  // encrypted headers the header is enciphered again with the same salt.
  uint64_t Position() { return out.Tell(); }
  bool RewriteEntryHeader(uint64_t position, const ArchiveEntry& entry);
  void WriteData(const void* data, size_t size);
  // Header and packed data (entry.packedSize bytes) in one call.
  bool WriteEntry(const ArchiveEntry& entry, const void* packed);
  // Writes the end block. Nothing may follow.
  bool End();

  // The header bytes WriteEntryHeader would write (tests and size estimates). Empty when the
  // name cannot be stored.
  static std::vector<uint8_t> EntryHeaderBytes(const ArchiveEntry& entry);
  // The compact Unicode encoding of `wide` against the narrow (OEM) name.
  static std::vector<uint8_t> EncodeWideName(const uint8_t* narrow, size_t narrowLength,
                                             const WideChar* wide, size_t wideLength);

 private:
  enum Stage { StageModule, StageMain, StageEntries, StageEnded };
  // A header as it goes to the file: as it is, or salt and enciphered units.
  std::vector<uint8_t> HeaderOnDisk(const std::vector<uint8_t>& header) const;
  // The plain form of the header at `position` (its first 16 bytes are enough for the
  // common head).
  bool ReadCommonHead(uint64_t position, uint8_t head[kCommonHeadSize]);

  DiskFile& out;
  Stage stage = StageModule;
  bool headersEncrypted = false;
  uint8_t headerSalt[kSaltSize] = {};
  uint8_t headerKey[16] = {};
  uint8_t headerIv[16] = {};
  SecretRegion keyRegion{headerKey, sizeof headerKey};
  SecretRegion ivRegion{headerIv, sizeof headerIv};
};
