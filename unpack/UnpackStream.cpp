#include "unpack/UnpackStream.h"

#include <cstring>
#include "run/ErrorReport.h"
#include "run/PollUserInterface.h"
#include "crypt/Crc32.h"
#include "platform/FileView.h"
#include "platform/Memory.h"
#include "unpack/PackedSource.h"
#include "unpack/UnpackVersion.h"
#include "run/RunHooks.h"

namespace {

constexpr size_t kCipherBlock = 16;

// The stored copy maps the archive this much at a time.
constexpr size_t kCopyViewSize = size_t{16} << 20;

void AddToCrc(void* context, const uint8_t* bytes, size_t length) {
  auto* crc = static_cast<uint32_t*>(context);
  *crc = UpdateCrc(*crc, bytes, length);
}

}  // namespace

UnpackStream::UnpackStream() { CreateCipher(); }

UnpackStream::~UnpackStream() {
  DestroyCipher();
  MemFree(copyBuffer);
}

void UnpackStream::BeginArchive(int64_t size, char letter) {
  archiveSize = size;
  commandLetter = letter;
}

void UnpackStream::BeginData(const StreamData& data) {
  source = data.source;
  packedLeft = data.packedSize;
  continuesInNextVolume = data.continuesInNextVolume;
  serviceHeader = data.serviceHeader;
  destination = data.destination;
  testMode = data.testMode;
  skipUnpackedCrc = data.skipUnpackedCrc;
  showProgress = data.showProgress;
  nextVolumeMissing = false;
  packedRead = 0;
  unpackedCrc = 0xFFFFFFFFu;
  packedCrc = 0xFFFFFFFFu;
  reserveLimit = 0;
  reservedSize = 0;
  writtenToFile = 0;
}

void UnpackStream::ReadOnInNextVolume(int64_t packedSize, bool continues, int64_t volumeSize) {
  continuesInNextVolume = continues;
  packedLeft = packedSize;
  archiveSize = volumeSize;
  packedRead = 0;
  packedCrc = 0xFFFFFFFFu;
}

void UnpackStream::ReserveOutput(uint64_t firstSize, uint64_t limit) {
  destination->Preallocate(firstSize);
  reservedSize = firstSize;
  reserveLimit = limit;
}

void UnpackStream::EndData() {
  destination = nullptr;
  reserveLimit = 0;
}

void UnpackStream::SetDecryption(uint32_t version, const char* passwordText, const uint8_t* salt,
                                 bool version36OrAbove) {
  const bool havePassword = passwordText != nullptr && passwordText[0] != 0;
  decryptVersion = havePassword ? version : 0;
  // Versions below VersionLz have no cipher here: no key is derived for them.
  KeyCipher(passwordText, salt, version36OrAbove, version < VersionLz);
}

void UnpackStream::SetMemoryOutput(uint8_t* buffer, uint32_t capacity) {
  toMemory = true;
  memoryCursor = buffer;
  memoryLeft = capacity;
}

size_t UnpackStream::CipherLength(size_t delivered) {
  return (delivered + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
}

int32_t UnpackStream::ReadPackedData(uint8_t* buffer, int32_t count) {
  int32_t total = 0;
  bool failed = false;
  while (count > 0) {
    // A remaining count of 0 or less is the end of this part's data.
    const int64_t piece = packedLeft <= 0 ? 0 : (count < packedLeft ? count : packedLeft);
    if (source == nullptr || !source->IsOpen()) return -1;
    int64_t got = 0;
    if (piece > 0) {
      got = source->Read(buffer + total, static_cast<size_t>(piece));
      if (got < 0) {
        failed = true;
        break;
      }
    }
    if (got > 0 && source->PartContinues(serviceHeader)) {
      packedCrc = UpdateCrc(packedCrc, buffer + total, static_cast<size_t>(got));
    }
    packedRead += got;
    total += static_cast<int32_t>(got);
    count -= static_cast<int32_t>(got);
    packedLeft -= got;
    if (packedLeft <= 0 && continuesInNextVolume) {
      if (!source->SwitchVolume(this, commandLetter)) {
        nextVolumeMissing = true;
        return -1;
      }
      continue;  // the read goes on in the next volume while count is above 0
    }
    break;
  }
  if (source != nullptr && showProgress) ShowProgress();
  int32_t result = failed ? -1 : total;
  if (!failed && decryptVersion != 0 && total > 0) {
    // Cipher text is never handed out as if it were packed data.
    if (!DecryptBlocks(buffer, CipherLength(static_cast<size_t>(total)))) result = -1;
  }
  PollUserInterface();
  return result;
}

void UnpackStream::WriteUnpackedData(const uint8_t* data, size_t size) {
  if (toMemory) {
    // A block that does not fit is dropped whole; the CRC still covers it.
    if (size <= memoryLeft && memoryCursor != nullptr) {
      std::memcpy(memoryCursor, data, size);
      memoryCursor += size;
      memoryLeft -= static_cast<uint32_t>(size);
    }
  } else if (!testMode && destination != nullptr) {
    if (reserveLimit != 0) GrowReservation(size);
    destination->Write(data, size);
  }
  if (!skipUnpackedCrc) unpackedCrc = UpdateCrc(unpackedCrc, data, size);
  PollUserInterface();
}

// The stored copy straight from the archive's cached pages: each 65,536-byte piece is
// checksummed and written from a mapping of the archive, one copy less than reading it into
// a buffer first. The stream sees exactly what ReadPackedData and WriteUnpackedData would do
// for the same pieces (counters, progress, polls, bytes written). Only for a plain entry that
// ends in this volume; stops early (the file positioned after the pieces done) when the
// archive cannot be mapped or a page cannot be read, and the caller's reading loop goes on.
// Returns the unpacked bytes still expected.
uint64_t UnpackStream::CopyMappedData(uint64_t left) {
  if (source == nullptr || !source->IsOpen() || decryptVersion != 0 || toMemory ||
      skipUnpackedCrc || continuesInNextVolume || serviceHeader != nullptr ||
      source->PartContinues(nullptr) || packedLeft <= 0) {
    return left;
  }
  const uint64_t start = source->Tell();
  const uint64_t end = source->Length();
  if (start == kBadPosition || end == kBadPosition || end <= start) return left;
  // Never map past the end of the file: what a short archive lacks is left to the reads.
  const uint64_t packed = static_cast<uint64_t>(packedLeft);
  const uint64_t limit = start + (packed < end - start ? packed : end - start);
  uint64_t position = start;
  FileView view;
  while (position < limit) {
    const size_t window =
        limit - position < kCopyViewSize ? static_cast<size_t>(limit - position) : kCopyViewSize;
    if (!view.Map(source->Handle(), position, window)) break;
    size_t done = 0;
    while (done < window) {
      const size_t piece = window - done < kCopyPieceSize ? window - done : kCopyPieceSize;
      const size_t keep = piece < left ? piece : static_cast<size_t>(left);
      uint32_t crc = unpackedCrc;
      if (keep > 0 && !view.Visit(done, keep, AddToCrc, &crc)) break;
      // As ReadPackedData for this piece.
      packedRead += static_cast<int64_t>(piece);
      packedLeft -= static_cast<int64_t>(piece);
      position += piece;
      if (showProgress) ShowProgress();
      PollUserInterface();
      // As WriteUnpackedData; packed bytes beyond the unpacked size are never written.
      if (keep > 0) {
        if (!testMode && destination != nullptr) {
          if (!destination->WriteFromView(view.Data() + done, keep)) {
            // The archive could not be read here (shortened while copied): a damaged
            // archive, not a full disk. The piece is not counted; the reading loop takes
            // over from its start and meets the end of the data, and the entry fails its
            // CRC check.
            packedRead -= static_cast<int64_t>(piece);
            packedLeft += static_cast<int64_t>(piece);
            position -= piece;
            break;
          }
          writtenToFile += keep;
        }
        unpackedCrc = crc;
        PollUserInterface();
        left -= keep;
      }
      done += piece;
    }
    view.Unmap();
    if (done < window) break;
  }
  // The reading loop, or the next header, starts after the pieces copied here.
  if (position != start) source->Seek(static_cast<int64_t>(position), SeekBegin);
  return left;
}

void UnpackStream::ShowProgress() {
  const int64_t done = source->BlockStart() + packedRead;
  Hooks().UiProgress(archiveSize > 0 ? static_cast<uint64_t>(archiveSize) : 0,
                     done > 0 ? static_cast<uint64_t>(done) : 0);
}

void UnpackStream::GrowReservation(size_t size) {
  writtenToFile += size;
  if (writtenToFile <= reservedSize || reservedSize >= reserveLimit) return;
  // Doubling keeps the number of steps (and of pieces on the disk) logarithmic, while the
  // space reserved stays within twice what the data has really produced. Both sizes come
  // from header fields below 2^63, so the doubling cannot wrap.
  uint64_t next = reservedSize * 2;
  if (next < writtenToFile) next = writtenToFile;
  if (next > reserveLimit) next = reserveLimit;
  destination->Preallocate(next);
  reservedSize = next;
}

void UnpackStream::CopyStoredData(uint64_t unpackedSize) {
  if (copyBuffer == nullptr) {
    // Room for the rounding to whole cipher blocks after the last piece.
    copyBuffer = static_cast<uint8_t*>(MemAlloc(kCopyPieceSize + kCipherBlock));
    if (copyBuffer == nullptr) OutOfMemory();
  }
  uint64_t left = CopyMappedData(unpackedSize);
  for (;;) {
    const int32_t got = ReadPackedData(copyBuffer, static_cast<int32_t>(kCopyPieceSize));
    if (got <= 0) break;
    // Packed bytes beyond the unpacked size are consumed but never written.
    const uint64_t keep = static_cast<uint64_t>(got) < left ? static_cast<uint64_t>(got) : left;
    if (keep == 0) continue;
    WriteUnpackedData(copyBuffer, static_cast<size_t>(keep));
    left -= keep;
  }
}

void UnpackStream::PollUserInterface() { ::PollUserInterface(); }
