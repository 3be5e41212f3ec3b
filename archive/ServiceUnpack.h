// Unpacking the data of a service block (the comment, "ACL" and "STM" data) through an
// unpacking stream and a short-lived LZ decoder with its own window.
#pragma once
#include <cstdint>
#include "archive/ArchiveReader.h"
#include "run/DiskFile.h"
#include "run/GrowArray.h"

// Unpacks the reader's current service block from the start of its packed data: stored data
// is copied, packed data decoded with the block's version (29 and 36; others produce nothing),
// encrypted data deciphered with `password`, data that continues in the next volume followed
// there. Output goes to `file` when given, else to `out`, which holds exactly the bytes
// produced (at most unpackedSize). Returns the raw CRC-32 register over the unpacked bytes
// (started at all ones, not complemented).
uint32_t UnpackServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out, DiskFile* file,
                           const char* password);
