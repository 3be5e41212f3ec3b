// POSIX systems keep no Windows security descriptors or alternate streams: the blocks are
// skipped, and the user is told once per run.
#include "extract/ServiceBlocks.h"

#include "run/RunHooks.h"

namespace {

bool noticeGiven = false;

void NoticeOnce() {
  if (noticeGiven) return;
  noticeGiven = true;
  Hooks().UiLogLine(
      "kiv: security data (ACL) and alternate streams (STM) are not restored on this system; "
      "those blocks are skipped");
}

}  // namespace

void ApplySecurity(ArchiveReader&, const char*, const WideChar*) { NoticeOnce(); }

void WriteAlternateStream(ArchiveReader&, const char*, const WideChar*) { NoticeOnce(); }
