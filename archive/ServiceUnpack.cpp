/*
 * Unpacks the reader's current service block into a file, into memory or nowhere, and returns the
 * CRC of what was unpacked. The stream draws its packed data from the reader itself, so the reader
 * must still hold the service block. It is moved to the packed data only after the output and
 * decryption are set up.
 */
#include "archive/ServiceUnpack.h"

#include "unpack/LzDecoder.h"
#include "unpack/UnpackStream.h"

namespace {
// Service data never continues a solid stream.
constexpr bool kNotSolid = false;
}  // namespace

uint32_t UnpackServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out, DiskFile* file,
                           const char* password) {
  const ServiceBlock& block = reader.service;
  UnpackStream stream;
  LzDecoder decoder(&stream);
  decoder.AttachWindow(nullptr);
  StreamData data;
  data.source = &reader;
  data.packedSize = block.packedSize;
  data.continuesInNextVolume = block.Has(ContinuesInNext);
  data.serviceHeader = &reader.service;
  data.destination = file;
  // With neither a file nor memory output, the data is only decoded and checked.
  data.testMode = file == nullptr && out == nullptr;
  data.showProgress = false;
  stream.BeginData(data);
  if (file == nullptr && out != nullptr) {
    // The memory output is sized to unpackedSize before any bytes are written.
    out->SetSize(block.unpackedSize);
    stream.SetMemoryOutput(out->items, block.unpackedSize);
  }
  if (block.Has(Encrypted)) {
    stream.SetDecryption(block.unpackVersion, password, block.Has(Salted) ? block.salt : nullptr,
                         block.unpackVersion >= VersionLzKeepHash);
  }
  reader.SeekToPackedData();

  decoder.unpackedTarget = block.unpackedSize;
  // Stored data is copied as it is; any other method goes through the decoder with the block's
  // unpack version.
  if (block.method == MethodStored) {
    stream.CopyStoredData(block.unpackedSize);
  } else {
    decoder.Unpack(block.unpackVersion, kNotSolid);
  }
  // Only what was written counts: a short or damaged stream leaves no stale bytes behind.
  if (file == nullptr && out != nullptr) out->count = block.unpackedSize - stream.MemoryLeft();
  return stream.UnpackedCrc();
}
