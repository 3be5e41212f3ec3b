/*
 * Finds the file ranges of a PE or ELF image that hold x86 code, reading only the headers inside
 * the first `size` bytes. The magic bytes choose which parser fills the list. The lists are then
 * sorted, cut to the file's size and merged, so callers get disjoint ranges in order.
 */
#include "pack/CodeSections.h"

#include <algorithm>

#include "platform/Endian.h"

namespace {

// PE: the section table after the optional header; a section is code when it says it holds
// code or may be executed.
constexpr uint32_t kMachineI386 = 0x14C;
constexpr uint32_t kMachineAmd64 = 0x8664;
constexpr uint32_t kSectionCode = 0x20;
constexpr uint32_t kSectionExecute = 0x20000000;
constexpr size_t kSectionHeaderSize = 40;

void PeRanges(const uint8_t* h, size_t size, std::vector<FileRange>& out) {
  // The offset of the PE header is a 32-bit value at 0x3C, so the head must reach 0x40.
  if (size < 0x40) return;
  const uint32_t pe = LoadLe32(h + 0x3C);
  // Needs 24 bytes: the signature plus the 20-byte file header, which holds the machine, the
  // section count and the optional header's size.
  if (pe > size || size - pe < 24 || LoadLe32(h + pe) != 0x00004550) return;  // "PE\0\0"
  const uint32_t machine = LoadLe16(h + pe + 4);
  if (machine != kMachineI386 && machine != kMachineAmd64) return;
  const uint32_t sections = LoadLe16(h + pe + 6);
  // The section table follows the signature, the file header and an optional header of the stated
  // size.
  const size_t table = size_t(pe) + 24 + LoadLe16(h + pe + 20);
  for (uint32_t i = 0; i < sections; ++i) {
    const size_t at = table + i * kSectionHeaderSize;
    // Headers past the head are not read, so a truncated head yields only the sections it fully
    // contains.
    if (at + kSectionHeaderSize > size) break;
    const uint8_t* s = h + at;
    const uint32_t rawSize = LoadLe32(s + 16);
    const uint32_t rawStart = LoadLe32(s + 20);
    const uint32_t traits = LoadLe32(s + 36);
    // Raw start and raw size are file offsets, so the range is where the bytes lie in the file.
    if ((traits & (kSectionCode | kSectionExecute)) != 0 && rawSize != 0)
      out.push_back({rawStart, uint64_t(rawStart) + rawSize});
  }
}

// ELF: the program headers (near the start, unlike the section headers at the end); a load
// segment that may be executed is code.
constexpr uint32_t kElfI386 = 3;
constexpr uint32_t kElfAmd64 = 62;
constexpr uint32_t kLoadSegment = 1;
constexpr uint32_t kExecuteFlag = 1;

void ElfRanges(const uint8_t* h, size_t size, std::vector<FileRange>& out) {
  // Byte 5 is the data encoding (1 is little-endian) and byte 4 the class (1 is 32-bit, 2 is
  // 64-bit).
  if (size < 0x40 || h[5] != 1) return;  // little-endian only
  const bool wide = h[4] == 2;
  if (!wide && h[4] != 1) return;
  const uint32_t machine = LoadLe16(h + 18);
  if (machine != kElfI386 && machine != kElfAmd64) return;
  const uint64_t table = wide ? LoadLe64(h + 0x20) : LoadLe32(h + 0x1C);
  const uint32_t entrySize = LoadLe16(h + (wide ? 0x36 : 0x2A));
  const uint32_t count = LoadLe16(h + (wide ? 0x38 : 0x2C));
  // Entries too short for the fields read below are refused as a whole.
  if (entrySize < (wide ? 56u : 32u)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = table + uint64_t(i) * entrySize;
    // Testing `at > size` first keeps `size - at` from wrapping around.
    if (at > size || size - at < entrySize) break;
    const uint8_t* p = h + at;
    if (LoadLe32(p) != kLoadSegment) continue;
    const uint32_t flags = LoadLe32(p + (wide ? 4 : 24));
    if ((flags & kExecuteFlag) == 0) continue;
    // File offset and file size of the segment; offset 8/32 in 64-bit entries, 4/16 in 32-bit
    // ones.
    const uint64_t start = wide ? LoadLe64(p + 8) : LoadLe32(p + 4);
    const uint64_t length = wide ? LoadLe64(p + 32) : LoadLe32(p + 16);
    if (length != 0) out.push_back({start, start + length});
  }
}

}  // namespace

std::vector<FileRange> FindX86CodeRanges(const uint8_t* head, size_t size, uint64_t fileSize) {
  std::vector<FileRange> ranges;
  if (size >= 2 && head[0] == 'M' && head[1] == 'Z') {
    PeRanges(head, size, ranges);
  } else if (size >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    ElfRanges(head, size, ranges);
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const FileRange& a, const FileRange& b) { return a.start < b.start; });
  std::vector<FileRange> merged;
  for (FileRange r : ranges) {
    // A range reaching past the file is cut, and one starting at or past its end is dropped.
    r.end = std::min(r.end, fileSize);
    if (r.start >= r.end) continue;
    // Touching ranges merge too: [0x400,0x1000) and [0x1000,0x1800) become [0x400,0x1800).
    if (!merged.empty() && r.start <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}
