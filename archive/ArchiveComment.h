// The archive comment (the self-extractor's script) and the data of service blocks.
#pragma once
#include <cstdint>
#include "archive/ArchiveReader.h"
#include "run/DiskFile.h"
#include "run/GrowArray.h"

// Reads the comment: the "CMT" service block among the service blocks right after the main
// block (an exact, case-sensitive name), unpacked and checked, UTF-16 text converted to the
// ANSI code page. The text in `out` is not NUL-terminated. True when a non-empty comment was
// read. The old form embedded in the main block yields no comment. The reader's file position
// is restored on every way out.
bool ReadComment(ArchiveReader& reader, GrowArray<uint8_t>& out);

// Unpacks the data of the reader's current service block into `out` (when no file is given)
// or into `file`. True on success, also when the block has no data. A damaged header, an
// unsupported method or version, a data CRC mismatch or an encrypted block without a known
// password give false; damage records ExitDamaged (without a log line).
bool ReadServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out, DiskFile* file);
