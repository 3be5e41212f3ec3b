// The unpacking stream: the only road by which a decoder, or the stored copy loop, touches the
// outside world. Packed bytes come from the archive reader's file, never past the entry's
// packed size (and across volume ends when the entry continues); unpacked bytes go to the
// destination file, to a memory buffer, or nowhere (test mode), and are checksummed.
//
// Owners: the extractor (file entries) and the service-data unpacking of the archive reader.
// The stream owns neither file. Its state is its own: the owner describes the data with
// BeginData (and, where they apply, BeginArchive, SetDecryption, SetMemoryOutput and
// ReserveOutput) before it starts a decoder, and reads the outcome through the accessors.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"
#include "unpack/UnpackIo.h"

class DiskFile;
class PackedSource;
struct EntryBlock;

// The entry's cipher (crypt/KeyDerivation.h), kept behind a pointer so that this header
// stays free of the crypto headers.
struct StreamCipher;

// The packed data an owner is about to read through the stream, and where its bytes go.
struct StreamData {
  PackedSource* source = nullptr;       // stands at the packed data
  int64_t packedSize = 0;               // packed bytes in this volume; 0 or less: none
  bool continuesInNextVolume = false;   // the data goes on in the next volume
  // Service data: this header, not the reader's entry, tells whether a part goes on.
  const EntryBlock* serviceHeader = nullptr;
  DiskFile* destination = nullptr;      // null: the bytes are only checksummed
  bool testMode = false;                // checksummed, never written to the destination
  bool skipUnpackedCrc = false;         // decoded only for the solid state: no CRC to check
  bool showProgress = true;             // report progress through the hooks
};

class UnpackStream : public UnpackIo {
 public:
  // Packed bytes are read in pieces of at most this size by the stored copy loop.
  static constexpr size_t kCopyPieceSize = 65536;

  UnpackStream();
  ~UnpackStream() override;
  UnpackStream(const UnpackStream&) = delete;
  UnpackStream& operator=(const UnpackStream&) = delete;

  // An archive is opened: progress counts against archiveSize (the open volume's length) until
  // a volume switch gives the next one; the switch is asked with commandLetter.
  void BeginArchive(int64_t archiveSize, char commandLetter);
  // Starts the data of one entry or service block: its source, size and output, with the
  // counters and both CRCs afresh, no volume missing and no disk space reserved. Leaves the
  // archive's settings, the cipher and the memory output as they are.
  void BeginData(const StreamData& data);
  // The volume switch has opened the next volume: the data goes on there with packedSize bytes
  // (0 when its continuation was not found), progress counts against volumeSize, and the
  // packed CRC and count start afresh for the new part.
  void ReadOnInNextVolume(int64_t packedSize, bool continuesInNextVolume, int64_t volumeSize);
  // version: 0 for an entry that is not encrypted. The stream deciphers with the version when
  // the password is not empty, else not at all. salt may be null.
  void SetDecryption(uint32_t version, const char* passwordText, const uint8_t* salt,
                     bool version36OrAbove);
  // Unpacked bytes go to the buffer instead of a file, for the stream's life; a block that
  // does not fit what is left is dropped whole (the CRC still covers it).
  void SetMemoryOutput(uint8_t* buffer, uint32_t capacity);
  // Reserves firstSize bytes of the destination now, and lets WriteUnpackedData grow the
  // reservation as the data arrives (doubling, never past limit; the stored copy never needs
  // to grow). Only after BeginData with a destination.
  void ReserveOutput(uint64_t firstSize, uint64_t limit);
  // The entry is done: the destination is let go and nothing more is reserved.
  void EndData();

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

  // The CRC-32 register over the unpacked bytes (all ones at the start).
  uint32_t UnpackedCrc() const { return unpackedCrc; }
  // The CRC-32 register over this part's packed bytes, counted only for a part that continues.
  uint32_t PackedCrc() const { return packedCrc; }
  int64_t PackedRead() const { return packedRead; }  // packed bytes read in this part
  int64_t PackedLeft() const { return packedLeft; }  // packed bytes still unread in this part
  // The last part read goes on in the next volume (as its header says).
  bool ContinuesInNextVolume() const { return continuesInNextVolume; }
  // The data went on in a next volume that could not be opened (already reported).
  bool NextVolumeMissing() const { return nextVolumeMissing; }
  uint32_t DecryptVersion() const { return decryptVersion; }  // 0: not deciphered
  uint32_t MemoryLeft() const { return memoryLeft; }  // room left in the memory output
  uint64_t ReservedSize() const { return reservedSize; }  // 0: nothing reserved

  // Bytes deciphered for `delivered` packed bytes: rounded up to whole 16-byte blocks.
  static size_t CipherLength(size_t delivered);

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
  // The stored copy from a mapping of the archive; returns the unpacked bytes still expected.
  uint64_t CopyMappedData(uint64_t left);
  // Reports the progress of the packed reading.
  void ShowProgress();

  bool toMemory = false;
  uint32_t memoryLeft = 0;
  uint8_t* memoryCursor = nullptr;
  int64_t packedLeft = 0;
  bool showProgress = true;
  bool testMode = false;
  bool skipUnpackedCrc = false;
  PackedSource* source = nullptr;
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
  // Disk space reserved for the destination file as its data arrives: WriteUnpackedData grows
  // the reservation (doubling, never past reserveLimit; 0: no reservation) when the bytes
  // written (writtenToFile) would pass reservedSize.
  uint64_t reserveLimit = 0;
  uint64_t reservedSize = 0;
  uint64_t writtenToFile = 0;
  uint8_t* copyBuffer = nullptr;  // the stored copy's piece buffer, made on first use
};
