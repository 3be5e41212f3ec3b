// The unpacking stream: the only road by which a decoder, or the stored copy loop, touches the
// outside world. Packed bytes come from the archive reader's file, never past the entry's
// packed size (and across volume ends when the entry continues); unpacked bytes go to the
// destination file, to a memory buffer, or nowhere (test mode), and are checksummed.
//
// Owners: the extractor (file entries) and the service-data unpacking of the archive reader.
// The stream owns neither file. The owner fills packedLeft, testMode, skipUnpackedCrc,
// showProgress, commandLetter, continuesInNextVolume, serviceHeader and archiveSize itself
// before it starts a decoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"
#include "unpack/UnpackIo.h"

class ArchiveReader;
class DiskFile;
struct EntryBlock;

// The entry's cipher (crypt/KeyDerivation.h), kept behind a pointer so that this header
// stays free of the crypto headers.
struct StreamCipher;

class UnpackStream : public UnpackIo {
 public:
  // Packed bytes are read in pieces of at most this size by the stored copy loop.
  static constexpr size_t kCopyPieceSize = 65536;

  UnpackStream();
  ~UnpackStream() override;
  UnpackStream(const UnpackStream&) = delete;
  UnpackStream& operator=(const UnpackStream&) = delete;

  void ResetState();
  // Sets whichever of the two is given; null leaves that one unchanged.
  void AttachFiles(ArchiveReader* sourceArchive, DiskFile* destinationFile);
  // version: 0 for an entry that is not encrypted. decryptVersion becomes the version when
  // the password is not empty, else 0. salt may be null.
  void SetDecryption(uint32_t version, const char* passwordText, const uint8_t* salt,
                     bool version36OrAbove);
  void SetMemoryOutput(uint8_t* buffer, uint32_t capacity);

  // Up to count packed bytes (decrypted); 0 at the end of the entry's data, -1 on failure.
  // Callers ask for a multiple of 16 and leave room for rounding to 16 in the buffer.
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override;
  void WriteUnpackedData(const uint8_t* data, size_t size) override;
  // Copies stored data: 65,536-byte pieces until the packed data ends, never writing more
  // than unpackedSize bytes (the rest of the packed bytes is read and dropped).
  void CopyStoredData(uint64_t unpackedSize);
  // The periodic user-interface hook: after the first 100 ms of the process, ends the run
  // with 255 when the user asked to stop, else dispatches one waiting event.
  void PollUserInterface();

  // Bytes deciphered for `delivered` packed bytes: rounded up to whole 16-byte blocks.
  static size_t CipherLength(size_t delivered);

  bool toMemory = false;
  uint32_t memoryLeft = 0;
  uint8_t* memoryCursor = nullptr;
  int64_t packedLeft = 0;
  bool showProgress = true;
  bool testMode = false;
  bool skipUnpackedCrc = false;
  ArchiveReader* source = nullptr;
  DiskFile* destination = nullptr;
  const EntryBlock* serviceHeader = nullptr;
  StreamCipher* decryption = nullptr;  // owned: the key schedule of the entry being read
  char commandLetter = 0;
  bool continuesInNextVolume = false;
  bool nextVolumeMissing = false;
  int64_t archiveSize = 0;
  int64_t packedRead = 0;
  uint32_t unpackedCrc = 0xFFFFFFFFu;
  uint32_t packedCrc = 0xFFFFFFFFu;
  uint32_t decryptVersion = 0;
  // Disk space reserved for the destination file as its data arrives: the owner reserves
  // reservedSize bytes before the first write and sets reserveLimit (0: no reservation);
  // WriteUnpackedData then grows the reservation (doubling, never past reserveLimit) when
  // the bytes written (writtenToFile) would pass it. The stored copy never needs to grow.
  uint64_t reserveLimit = 0;
  uint64_t reservedSize = 0;
  uint64_t writtenToFile = 0;

 protected:
  // Deciphers length bytes in place (a multiple of 16) with the entry's key; false when there
  // is no key (an entry of a version below 29, which has no cipher here): the read is then
  // refused (-1), so such an entry ends as a failed CRC check, never as cipher text.
  virtual bool DecryptBlocks(uint8_t* data, size_t length);

 private:
  void CreateCipher();
  void DestroyCipher();
  // Derives the key (see DeriveKey); keyed tells whether there is one afterwards.
  void KeyCipher(const char* password, const uint8_t* salt, bool keepHashInput, bool skip);
  // Counts size more bytes for the destination and reserves further space when needed.
  void GrowReservation(size_t size);

  uint8_t* copyBuffer = nullptr;  // the stored copy's piece buffer, made on first use
};

// Opens the next volume of the reader's archive when an entry (or the archive) continues there; the
// stream (may be null) then gets packedLeft, continuesInNextVolume and archiveSize of the next
// volume, packedRead 0 and packedCrc all ones, and the reader stands at the packed data of the
// continued entry. False when the next volume is missing (TextVolumeMissing logged; the reader is
// back on the old volume at its old position). In unpack/UnpackStreamVolume.cpp.
bool SwitchToNextVolume(ArchiveReader& reader, UnpackStream* stream, char commandLetter);
