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
  stream.ResetState();
  LzDecoder decoder(&stream);
  decoder.AttachWindow(nullptr);
  if (file == nullptr && out != nullptr) {
    out->SetSize(block.unpackedSize);
    stream.SetMemoryOutput(out->items, block.unpackedSize);
  } else if (file == nullptr) {
    stream.testMode = true;
  }
  if (block.Has(Encrypted)) {
    stream.SetDecryption(block.unpackVersion, password, block.Has(Salted) ? block.salt : nullptr,
                         block.unpackVersion >= VersionLzKeepHash);
  }
  stream.packedLeft = block.packedSize;
  stream.showProgress = false;
  stream.AttachFiles(&reader, file);
  stream.continuesInNextVolume = block.Has(ContinuesInNext);
  stream.serviceHeader = &reader.service;
  reader.SeekToPackedData();

  decoder.unpackedTarget = block.unpackedSize;
  if (block.method == MethodStored) {
    stream.CopyStoredData(block.unpackedSize);
  } else {
    decoder.Unpack(block.unpackVersion, kNotSolid);
  }
  // Only what was written counts: a short or damaged stream leaves no stale bytes behind.
  if (file == nullptr && out != nullptr) out->count = block.unpackedSize - stream.memoryLeft;
  return stream.unpackedCrc;
}
