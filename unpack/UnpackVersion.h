// The unpacking versions: which decoder reads an entry's packed data, and how its key is
// derived. An entry header names one (unpackVersion); the stream and the decoder choose by it.
#pragma once
#include <cstdint>

// unpackVersion values this code knows (and the main block's encryptVersion).
enum VersionNumber : uint8_t {
  // Stored data and comments. Entries of earlier versions mark folders only by their
  // attribute, and their data CRC is not checked across volumes.
  VersionStored = 20,
  // The LZ/PPM stream. Keys are derived only for entries of this version and above.
  VersionLz = 29,
  // The same stream; keys derived with the SHA-1 that keeps its input. The last one known.
  VersionLzKeepHash = 36,
};

// True for the versions whose packed data the LZ/PPM decoder reads.
inline bool IsLzVersion(uint32_t version) {
  return version == VersionLz || version == VersionLzKeepHash;
}
