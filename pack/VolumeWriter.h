// Rewrites an archive the packer has built (one file, headers in clear) as a set of volumes,
// and/or with extra service blocks after its entries.
//
// Each volume is a whole archive of its own: the module image (first volume only), the
// marker, the main block (MultiVolume; NewVolumeNaming for number-style names; FirstVolume
// on the first), blocks, and an end block whose NextVolume flag says that another follows.
// An entry (or service block) whose data does not fit the room left is split: every part
// but the first carries ContinuedFromPrevious, every part but the last ContinuesInNext and,
// in dataCrc, the CRC-32 of its own packed bytes; the last part keeps the CRC of the whole
// unpacked data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ExtraServiceBlock {
  std::string name;                  // "ACL", "STM"
  std::vector<uint8_t> serviceData;  // kept in the header ("STM": the stream name)
  std::vector<uint8_t> data;         // the block's data, stored
};

struct VolumeLayout {
  // Bytes per volume file (module included); 0: one file, no volumes.
  uint64_t volumeSize = 0;
  bool extensionStyle = false;  // setup.exe, setup.k00 ... instead of setup.part1.exe ...
  bool sfx = false;             // the first volume carries the module: its name ends in .exe
  uint64_t moduleSize = 0;      // bytes before the marker in the built archive
};

// The first volume's name for the archive name given to the packer: the name without a
// "kiv", "exe" or "sfx" extension, then ".part1.kiv" / ".part1.exe" (number style) or
// ".kiv" / ".exe" (extension style). Without volumes the name itself.
std::string FirstVolumeName(const std::string& archiveName, const VolumeLayout& layout);

// Reads `built` and writes the volumes (or the single file `firstName` when volumeSize is 0)
// with `extra` blocks before the end. The names written are added to `written` (all of them
// are deleted again on failure). Returns an empty string on success, else what went wrong.
std::string WriteVolumes(const std::string& built, const std::string& firstName,
                         const VolumeLayout& layout, const std::vector<ExtraServiceBlock>& extra,
                         std::vector<std::string>& written);

// "100k", "2m", "1g" (units of 1024), or plain bytes. 0 when the text is not a size.
uint64_t ParseVolumeSize(const std::string& text);
