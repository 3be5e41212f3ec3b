// Service blocks that follow an extracted entry ("ACL" security data, "STM" alternate
// streams) and are applied to that entry's target.
#pragma once
#include "extract/ExtractOptions.h"
#include "platform/Types.h"

class ArchiveReader;

// Applies the reader's current service block to the target. Security data and streams are
// not restored yet: every block is skipped (the caller moves on to the next block).
void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& reader,
                       const char* targetName, const WideChar* wideTargetName);
