#include "extract/ServiceBlocks.h"

#include "archive/ArchiveReader.h"

void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& reader,
                       const char* targetName, const WideChar* wideTargetName) {
  // "ACL" (with restoreSecurity) and "STM" blocks are applied to the target here once the
  // security and stream code exists; until then they are skipped like any other service
  // block (the caller moves the reader to the next block).
  (void)options;
  (void)reader;
  (void)targetName;
  (void)wideTargetName;
}
