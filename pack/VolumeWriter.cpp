/*
 * Rewrites an already built archive as one or more volumes, appending extra stored service blocks.
 * WriteVolumes opens the built file and runs a VolumeSet. Run reads the block list, appends the
 * service blocks, opens the first volume, puts each block in order and closes the last volume.
 * OpenVolume copies the module image into the first volume only, then writes the marker and a main
 * header. CloseVolume writes an end block and opens the next volume. Entry and service data too
 * large for the room left are split across volumes. On any error every written volume is deleted.
 */
#include "pack/VolumeWriter.h"

#include <cstring>
#include <memory>

#include "archive/BlockFormat.h"
#include "archive/HeaderLayout.h"
#include "archive/HeaderParse.h"
#include "archive/VolumeName.h"
#include "crypt/Crc32.h"
#include "platform/Endian.h"
#include "run/DiskFile.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "pack/ServiceBlockBytes.h"
#include "platform/StringUtil.h"

namespace {

// An end block is just the common head.
constexpr size_t kEndBlockSize = kCommonHeadSize;
constexpr size_t kCopyPiece = 1u << 20;


// One block of the built archive: its header and where its data lies (or extra data).
struct SourceBlock {
  std::vector<uint8_t> header;
  uint64_t dataPos = 0;
  uint64_t dataSize = 0;
  // When set, the data comes from this memory instead of the built file, and dataPos is not used.
  const std::vector<uint8_t>* extraData = nullptr;
};

class VolumeSet {
 public:
  VolumeSet(DiskFile& source, const VolumeLayout& layout, std::vector<std::string>& written)
      : source(source), layout(layout), written(written) {}

  std::string Run(const std::string& firstName, const std::vector<ExtraServiceBlock>& extra);

 private:
  std::string ReadBlocks(std::vector<SourceBlock>& blocks);
  std::string OpenVolume();
  std::string CloseVolume(bool last);
  std::string PutBlock(const SourceBlock& block);
  std::string PutSplittable(const SourceBlock& block);
  bool ReadAt(uint64_t pos, void* buffer, size_t count);
  // Copies count data bytes from the block's data at offset; the CRC of what was copied.
  bool CopyData(const SourceBlock& block, uint64_t offset, uint64_t count, uint32_t* crc);
  // A volume size of 0 means a single archive with no limit.
  uint64_t Limit() const { return layout.volumeSize == 0 ? ~0ull : layout.volumeSize; }
  // Every fit test keeps room for the end block that CloseVolume writes.
  bool Fits(uint64_t bytes) const { return used + bytes + kEndBlockSize <= Limit(); }

  DiskFile& source;
  const VolumeLayout& layout;
  std::vector<std::string>& written;
  std::unique_ptr<DiskFile> out;
  // Holds the current volume's name; DeriveNextVolumeName advances it in place.
  char name[kPathCapacity] = {};
  std::vector<uint8_t> mainHeader;
  uint64_t used = 0;
  uint32_t volumeIndex = 0;
  bool volumeHasBlocks = false;
  std::vector<uint8_t> piece;
};

// Short reads are retried; a read of zero bytes or an error before count is reached fails.
bool VolumeSet::ReadAt(uint64_t pos, void* buffer, size_t count) {
  if (!source.SeekQuiet(static_cast<int64_t>(pos), SeekBegin)) return false;
  size_t done = 0;
  while (done < count) {
    const int64_t n = source.Read(static_cast<uint8_t*>(buffer) + done, count - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string VolumeSet::ReadBlocks(std::vector<SourceBlock>& blocks) {
  const uint64_t length = source.Length();
  uint8_t marker[kMarkerSize];
  // The marker must sit right after the module image, at offset moduleSize.
  if (!ReadAt(layout.moduleSize, marker, sizeof marker) || !IsMarker(marker)) {
    return "the built archive has no marker where expected";
  }
  uint64_t pos = layout.moduleSize + kMarkerSize;
  for (bool first = true;; first = false) {
    uint8_t common[kCommonHeadSize];
    if (!ReadAt(pos, common, sizeof common)) return "the built archive ends without an end block";
    const BlockHeader head = ParseCommonHead(common);
    const uint32_t type = head.blockType, flags = head.blockFlags, size = head.headSize;
    // The header's extent is checked against the file length before it is read whole.
    if (size < kCommonHeadSize || pos + size > length) return "a header of the built archive is damaged";
    SourceBlock block;
    block.header.resize(size);
    if (!ReadAt(pos, block.header.data(), size)) return "a header of the built archive is damaged";
    if (first) {
      // The first block must be a main header in clear. It is kept aside rather than put in
      // blocks, because each volume writes its own copy.
      if (type != BlockMain || (flags & (OldMainComment | EncryptedHeaders)) != 0) {
        return "volumes and added service blocks need an archive with headers in clear";
      }
      mainHeader = block.header;
      pos += size;
      continue;
    }
    // The end block stops the scan; an empty string means success.
    if (type == BlockEnd) return {};
    const uint8_t* h = block.header.data();
    if (type == BlockEntry || type == BlockService) {
      if (size < kEntryFixedSize) return "an entry header of the built archive is damaged";
      // Entry and service blocks always carry a packed size, widened by the high word when
      // WideSizes is set.
      block.dataSize = LoadLe32(h + AtPackedSize);
      if ((flags & WideSizes) != 0) {
        if (size < kEntryFixedSize + kWideSizesSize) return "an entry header of the built archive is damaged";
        block.dataSize |= static_cast<uint64_t>(LoadLe32(h + AtPackedSizeHigh)) << 32;
      }
    } else if ((flags & HasDataSize) != 0 && size >= AtPackedSize + 4) {
      block.dataSize = LoadLe32(h + AtPackedSize);
    }
    block.dataPos = pos + size;
    // Written as length - dataPos so the sum cannot overflow.
    if (block.dataSize > length - block.dataPos) return "the built archive is cut short";
    pos = block.dataPos + block.dataSize;
    blocks.push_back(std::move(block));
  }
}

std::string VolumeSet::OpenVolume() {
  out.reset(new DiskFile);
  out->reportErrors = false;
  if (!out->CreateNew(name)) return std::string("cannot create ") + name;
  written.push_back(name);
  used = 0;
  volumeHasBlocks = false;
  // Only volume 0 gets the module image.
  if (volumeIndex == 0 && layout.moduleSize > 0) {
    // The module image comes first, as it stood before the marker.
    uint64_t left = layout.moduleSize, at = 0;
    while (left > 0) {
      const size_t n = left < piece.size() ? static_cast<size_t>(left) : piece.size();
      if (!ReadAt(at, piece.data(), n)) return "cannot read the module image back";
      out->Write(piece.data(), n);
      at += n;
      left -= n;
    }
    used += layout.moduleSize;
  }
  std::vector<uint8_t> main = mainHeader;
  // Volume flags are set only when splitting. FirstVolume marks index 0, and the header is
  // resealed after the flags change.
  if (layout.volumeSize != 0) {
    uint32_t flags = LoadLe16(main.data() + AtBlockFlags) | MultiVolume;
    if (!layout.extensionStyle) flags |= NewVolumeNaming;
    if (volumeIndex == 0) flags |= FirstVolume;
    StoreLe16(main.data() + AtBlockFlags, flags);
    SealHeader(main.data(), main.size());
  }
  uint8_t marker[kMarkerSize];
  RevealPattern(kArchiveMarker, marker);
  out->Write(marker, kMarkerSize);
  out->Write(main.data(), main.size());
  used += kMarkerSize + main.size();
  // Fits(0) checks that the marker, main header and end block alone fit.
  if (!Fits(0)) return "the volume size is too small for the archive's first headers";
  return {};
}

std::string VolumeSet::CloseVolume(bool last) {
  std::vector<uint8_t> end(kEndBlockSize, 0);
  // Every end block but the last carries NextVolume.
  StoreCommonHead(end.data(), BlockEnd, last ? 0 : NextVolume);
  SealHeader(end.data(), end.size());
  out->Write(end.data(), end.size());
  const bool closed = out->Close();
  out.reset();
  if (!closed) return std::string("cannot write ") + name;
  if (last) return {};
  // volumeIndex is raised before OpenVolume, so later volumes skip the module image.
  if (!DeriveNextVolumeName(name, sizeof name, layout.extensionStyle)) {
    return "no name can be formed for the next volume";
  }
  ++volumeIndex;
  return OpenVolume();
}

bool VolumeSet::CopyData(const SourceBlock& block, uint64_t offset, uint64_t count, uint32_t* crc) {
  // A CRC-32 register starts at all ones and is inverted at the end. The copy also advances used.
  uint32_t reg = 0xFFFFFFFFu;
  while (count > 0) {
    const size_t n = count < piece.size() ? static_cast<size_t>(count) : piece.size();
    if (block.extraData != nullptr) {
      std::memcpy(piece.data(), block.extraData->data() + offset, n);
    } else if (!ReadAt(block.dataPos + offset, piece.data(), n)) {
      return false;
    }
    reg = UpdateCrc(reg, piece.data(), n);
    out->Write(piece.data(), n);
    offset += n;
    count -= n;
    used += n;
  }
  *crc = reg ^ 0xFFFFFFFFu;
  return true;
}

std::string VolumeSet::PutSplittable(const SourceBlock& block) {
  const size_t headerSize = block.header.size();
  const uint32_t flags0 = LoadLe16(block.header.data() + AtBlockFlags);
  uint64_t offset = 0;
  while (offset < block.dataSize) {
    // At least one data byte must fit after the header, else the part goes to the next volume.
    if (!Fits(headerSize + 1)) {
      if (!volumeHasBlocks) return "the volume size is too small for one header and its data";
      const std::string error = CloseVolume(false);
      if (!error.empty()) return error;
      continue;
    }
    // If the volume has 10,000 bytes left beyond the end block and header, and 25,000 data bytes
    // remain, part is 10,000 and more is true; the rest goes to the next volumes.
    const uint64_t room = Limit() - used - kEndBlockSize - headerSize;
    const uint64_t left = block.dataSize - offset;
    const uint64_t part = left < room ? left : room;
    const bool more = part < left;
    std::vector<uint8_t> h = block.header;
    uint32_t flags = flags0;
    if (offset > 0) flags |= ContinuedFromPrevious;
    if (more) flags |= ContinuesInNext;
    StoreLe16(h.data() + AtBlockFlags, flags);
    StoreLe32(h.data() + AtPackedSize, static_cast<uint32_t>(part));
    if ((flags & WideSizes) != 0) StoreLe32(h.data() + AtPackedSizeHigh, static_cast<uint32_t>(part >> 32));
    // The header goes out before the part's CRC is known and is rewritten in place afterwards,
    // leaving the file position at the end.
    const uint64_t headerPos = out->Tell();
    out->Write(h.data(), h.size());
    used += h.size();
    uint32_t partCrc = 0;
    if (!CopyData(block, offset, part, &partCrc)) return "cannot read the built archive back";
    if (more) {
      // A part that goes on carries the CRC of its own packed bytes.
      StoreLe32(h.data() + AtDataCrc, partCrc);
      SealHeader(h.data(), h.size());
      const uint64_t endPos = out->Tell();
      out->Seek(static_cast<int64_t>(headerPos), SeekBegin);
      out->Write(h.data(), h.size());
      out->Seek(static_cast<int64_t>(endPos), SeekBegin);
    } else if (h != block.header) {
      SealHeader(h.data(), h.size());
      const uint64_t endPos = out->Tell();
      out->Seek(static_cast<int64_t>(headerPos), SeekBegin);
      out->Write(h.data(), h.size());
      out->Seek(static_cast<int64_t>(endPos), SeekBegin);
    }
    volumeHasBlocks = true;
    offset += part;
  }
  return {};
}

std::string VolumeSet::PutBlock(const SourceBlock& block) {
  const uint32_t type = block.header[AtBlockType];
  // Only entries and service blocks with data are split, and only when volumes are limited.
  if ((type == BlockEntry || type == BlockService) && block.dataSize > 0 && layout.volumeSize != 0) {
    return PutSplittable(block);
  }
  // A block that does not fit moves whole to the next volume. If it does not fit an empty volume
  // either, that is an error.
  if (!Fits(block.header.size() + block.dataSize)) {
    if (!volumeHasBlocks) return "the volume size is too small for one block";
    const std::string error = CloseVolume(false);
    if (!error.empty()) return error;
    if (!Fits(block.header.size() + block.dataSize)) return "the volume size is too small for one block";
  }
  out->Write(block.header.data(), block.header.size());
  used += block.header.size();
  uint32_t crc = 0;
  // The header is written unchanged, so the CRC of this copy is not needed.
  if (!CopyData(block, 0, block.dataSize, &crc)) return "cannot read the built archive back";
  volumeHasBlocks = true;
  return {};
}

std::string VolumeSet::Run(const std::string& firstName, const std::vector<ExtraServiceBlock>& extra) {
  // The copy buffer must be sized before OpenVolume uses it.
  piece.resize(kCopyPiece);
  if (firstName.size() >= sizeof name) return "the archive name is too long";
  std::memcpy(name, firstName.c_str(), firstName.size() + 1);
  std::vector<SourceBlock> blocks;
  std::string error = ReadBlocks(blocks);
  if (!error.empty()) return error;
  for (const ExtraServiceBlock& e : extra) {
    SourceBlock block;
    block.header = ServiceBlockHeader(e.name, e.serviceData, e.data);
    if (block.header.empty()) return "the service block " + e.name + " is too large";
    block.dataSize = e.data.size();
    // Points into extra, which lives for the whole Run call.
    block.extraData = &e.data;
    blocks.push_back(std::move(block));
  }
  error = OpenVolume();
  // Putting blocks stops at the first error.
  for (size_t i = 0; error.empty() && i < blocks.size(); ++i) error = PutBlock(blocks[i]);
  if (error.empty()) error = CloseVolume(true);
  // A volume left open by an error is closed here so that WriteVolumes can delete it.
  if (out) out->Close();
  return error;
}

}  // namespace

std::string FirstVolumeName(const std::string& archiveName, const VolumeLayout& layout) {
  if (layout.volumeSize == 0) return archiveName;
  std::string base = archiveName;
  const char* ext = ExtensionOf(base.c_str());
  if (ext != nullptr) {
    const char* e = ext + 1;
    // Example: "setup.exe" with sfx and numbered style becomes "setup.part1.exe". Other extensions
    // stay in the base, so "data.tar" becomes "data.tar.part1.kiv".
    if (EqualsNoCase(e, "kiv") || EqualsNoCase(e, "exe") || EqualsNoCase(e, "sfx")) {
      base.resize(static_cast<size_t>(ext - base.c_str()));
    }
  }
  const char* last = layout.sfx ? "exe" : "kiv";
  return base + (layout.extensionStyle ? "." : ".part1.") + last;
}

std::string WriteVolumes(const std::string& built, const std::string& firstName,
                         const VolumeLayout& layout, const std::vector<ExtraServiceBlock>& extra,
                         std::vector<std::string>& written) {
  DiskFile source;
  source.reportErrors = false;
  if (!source.OpenExisting(built.c_str())) return "cannot read " + built + " back";
  std::string error;
  {
    VolumeSet set(source, layout, written);
    error = set.Run(firstName, extra);
  }
  if (!error.empty()) {
    // On failure all created volumes are removed and the list is cleared.
    for (const std::string& n : written) DeleteOneFile(n.c_str());
    written.clear();
  }
  return error;
}

// Reads decimal digits with an optional single k, m or g suffix (binary multiples): "650m" gives
// 681,574,400. Anything malformed or overflowing returns 0, the same as no limit.
uint64_t ParseVolumeSize(const std::string& text) {
  if (text.empty()) return 0;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Keeps value * 10 + 9 within 64 bits.
    if (value > (~0ull - 9) / 10) return 0;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return 0;
  uint64_t unit = 1;
  // Exactly one character may follow the digits; more than one is rejected.
  if (i + 1 == text.size()) {
    const char u = text[i];
    if (u == 'k' || u == 'K') unit = 1024;
    else if (u == 'm' || u == 'M') unit = 1024ull * 1024;
    else if (u == 'g' || u == 'G') unit = 1024ull * 1024 * 1024;
    else return 0;
  } else if (i != text.size()) {
    return 0;
  }
  if (value > ~0ull / unit) return 0;
  return value * unit;
}
