// String-table ids of the messages the archive reader writes.
#pragma once
#include <cstdint>

enum ArchiveText : uint32_t {
  TextUnexpectedEnd = 103,      // unexpected end of the archive
  TextHeaderDamaged = 104,      // header of "%s" damaged
  TextEncryptedCrc = 112,       // CRC of encrypted "%s" failed (wrong password?)
  TextUnknownArchive = 120,     // archive format unknown or damaged
  TextArchiveHeaderDamaged = 124,
  // Comment and service data failures carry ids the string table lacks: they are passed to
  // the log (which writes nothing for them) and only their exit codes count.
  TextServiceHeaderDamaged = 1135,
  TextServiceUnsupported = 1136,
  TextServiceDataDamaged = 1137,
};

// The name shown when a header is too damaged to have one.
constexpr const char* kUnknownName = "???";
