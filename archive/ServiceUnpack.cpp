#include "archive/ServiceUnpack.h"

#include <cstring>
#include "crypt/Crc32.h"

namespace {
constexpr size_t kCopyPiece = 65536;
}

ServiceUnpackResult CopyStoredServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out,
                                          DiskFile* file) {
  const ServiceBlock& block = reader.service;
  ServiceUnpackResult result;
  result.unpackedCrc = 0xFFFFFFFFu;
  if (out != nullptr) out->count = 0;
  reader.SeekToPackedData();
  uint32_t packedLeft = block.packedSize;
  uint32_t expected = block.unpackedSize;
  uint8_t piece[kCopyPiece];
  while (packedLeft > 0) {
    const size_t want = packedLeft < kCopyPiece ? packedLeft : kCopyPiece;
    const int64_t got = reader.Read(piece, want);
    if (got <= 0) break;
    packedLeft -= static_cast<uint32_t>(got);
    // Packed bytes beyond the unpacked size are consumed but not kept.
    const size_t keep = static_cast<uint64_t>(got) < expected ? static_cast<size_t>(got) : expected;
    if (keep == 0) continue;
    expected -= static_cast<uint32_t>(keep);
    if (file != nullptr) {
      file->Write(piece, keep);
    } else if (out != nullptr) {
      const size_t at = out->count;
      out->Extend(keep);
      std::memcpy(out->items + at, piece, keep);
    }
    result.unpackedCrc = UpdateCrc(result.unpackedCrc, piece, keep);
  }
  result.done = true;
  return result;
}

ServiceUnpackResult UnpackServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out,
                                      DiskFile* file) {
  // The unpacking stream and the LZ decoder plug in here.
  (void)reader;
  (void)out;
  (void)file;
  return ServiceUnpackResult();
}
