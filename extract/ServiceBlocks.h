// Service blocks that follow an extracted entry and are applied to that entry's target:
// "ACL" (a self-relative security descriptor, applied only with restoreSecurity) and "STM"
// (an alternate data stream of the file, named in the block's header). Both are Windows NT
// matters: the Windows backend (extract/win32/) applies them, the POSIX one skips them with
// one notice per run.
#pragma once
#include <cstddef>
#include <cstdint>
#include "extract/ExtractOptions.h"
#include "platform/Types.h"

class ArchiveReader;

// Applies the reader's current service block to the target (the caller moves the reader to
// the next block afterwards). Names are compared exactly: "ACL" with restoreSecurity, "STM"
// always; every other block is left alone.
void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& reader,
                       const char* targetName, const WideChar* wideTargetName);

// True when `data` holds a self-relative security descriptor whose header, owner and group
// SIDs, SACL and DACL (with every ACE and the SIDs inside them) all lie inside the data. A
// descriptor that fails this is never handed to the system.
bool IsWellFormedSecurityDescriptor(const uint8_t* data, size_t size);

// True when the stream name from an "STM" header (UTF-16 units, no terminator) may be
// appended to a file name: ":" followed by a name, optionally ":$DATA", with no path
// separator, further colon or control character, and never the main data stream ("::$DATA").
bool IsUsableStreamName(const WideChar* units, size_t count);

// The backend (extract/win32/ or extract/posix/).
void ApplySecurity(ArchiveReader& reader, const char* targetName, const WideChar* wideTargetName);
void WriteAlternateStream(ArchiveReader& reader, const char* targetName,
                          const WideChar* wideTargetName);
