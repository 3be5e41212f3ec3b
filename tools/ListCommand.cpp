// kiv l: one line per entry (attributes, size, packed size, ratio, modification time, CRC,
// method, name) and a total line.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "archive/ArchiveReader.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "tools/Commands.h"

namespace {

// "DRHSA" with '.' for a bit that is not set.
void AttributeText(const EntryBlock& e, char out[6]) {
  const uint32_t a = e.attributes;
  out[0] = e.IsDirectory() || (a & kAttrDirectory) ? 'D' : '.';
  out[1] = a & kAttrReadOnly ? 'R' : '.';
  out[2] = a & kAttrHidden ? 'H' : '.';
  out[3] = a & kAttrSystem ? 'S' : '.';
  out[4] = a & kAttrArchive ? 'A' : '.';
  out[5] = 0;
}

void MethodText(const EntryBlock& e, char* out, size_t size) {
  if (e.method == MethodStored) snprintf(out, size, "stored");
  else if (e.method > MethodStored && e.method <= MethodBest)
    snprintf(out, size, "m%d/%u", e.method - MethodStored, e.unpackVersion);
  else snprintf(out, size, "?%02X/%u", e.method, e.unpackVersion);
}

void RatioText(uint64_t packed, uint64_t unpacked, char* out, size_t size) {
  if (unpacked == 0) snprintf(out, size, "--");
  else snprintf(out, size, "%.0f%%", static_cast<double>(packed) * 100.0 / static_cast<double>(unpacked));
}

// The entry's name for the terminal: the wide name when there is one, else the stored
// (OEM) name converted.
void NameText(const EntryBlock& e, char* out, size_t size) {
  if (e.Has(UnicodeName) && e.wideName[0] != 0 && ToNarrow(e.wideName, out, size)) return;
  if (OemToAnsi(e.name, out, size)) return;
  snprintf(out, size, "%s", e.name);
}

}  // namespace

int RunListCommand(const ToolOptions& options, TerminalHooks& hooks) {
  ArchiveReader reader;
  if (!reader.Open(options.archive.c_str())) {
    // As for extraction: a file that opens but holds no archive is ExitMinor (with
    // TextUnknownArchive logged); one that cannot be opened is ExitOpenFailed.
    RecordExitCode(PathExists(options.archive.c_str()) ? ExitMinor : ExitOpenFailed);
    return FinishRunExitCode();
  }
  printf("Archive %s%s%s\n", options.archive.c_str(), reader.isSolid ? " (solid)" : "",
         reader.hasComment ? " (with a comment)" : "");
  printf("Attrs          Size        Packed Ratio Modified            CRC      Method Name\n");
  printf("----- ------------- ------------- ----- ------------------- -------- ------ ----\n");
  uint64_t totalSize = 0, totalPacked = 0;
  uint32_t files = 0, folders = 0;
  while (reader.FetchHeader() > 0) {
    if (reader.currentType == BlockEnd) break;
    if (reader.currentType == BlockEntry) {
      const EntryBlock& e = reader.entry;
      char attrs[6], method[16], ratio[16], name[kPathCapacity * 3];
      AttributeText(e, attrs);
      MethodText(e, method, sizeof method);
      RatioText(e.fullPackedSize, e.fullUnpackedSize, ratio, sizeof ratio);
      NameText(e, name, sizeof name);
      const FileStamp& t = e.modified;
      printf("%s %13" PRIu64 " %13" PRIu64 " %5s %04d-%02d-%02d %02d:%02d:%02d %08" PRIX32
             " %-6s %s%s\n",
             attrs, e.fullUnpackedSize, e.fullPackedSize, ratio, t.year, t.month, t.day, t.hour,
             t.minute, t.second, e.dataCrc, method, e.Has(Encrypted) ? "*" : "", name);
      if (e.IsDirectory()) {
        ++folders;
      } else {
        ++files;
        totalSize += e.fullUnpackedSize;
        totalPacked += e.fullPackedSize;
      }
    }
    reader.SkipToNextBlock();
  }
  char ratio[16];
  RatioText(totalPacked, totalSize, ratio, sizeof ratio);
  printf("----- ------------- ------------- -----\n");
  printf("      %13" PRIu64 " %13" PRIu64 " %5s %" PRIu32 " files, %" PRIu32 " folders\n",
         totalSize, totalPacked, ratio, files, folders);
  hooks.FinishProgress();
  return FinishRunExitCode();
}
