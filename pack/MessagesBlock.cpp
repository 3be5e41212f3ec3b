/*
 * Builds an installer's translation block from a file. The file's bytes are read up to one byte
 * past kMessageTableLimit, the marker line goes in front unless they already begin with the
 * marker, and a line break goes behind. The result is rejected when it holds the archive marker
 * without its last byte, or when it grows past the limit; errors go to stderr and leave `block`
 * partly filled.
 */
#include "pack/MessagesBlock.h"

#include <cstdio>
#include <cstring>

#include "platform/ImagePattern.h"
#include "run/DiskFile.h"
#include "ui/Messages.h"

namespace {

bool Contains(const std::vector<uint8_t>& data, const uint8_t* pattern, size_t size) {
  if (data.size() < size) return false;
  for (size_t at = 0; at + size <= data.size(); ++at) {
    if (std::memcmp(data.data() + at, pattern, size) == 0) return true;
  }
  return false;
}

}  // namespace

bool ReadMessagesBlock(const std::string& file, std::vector<uint8_t>& block) {
  DiskFile in;
  in.reportErrors = false;
  if (!in.OpenExisting(file.c_str())) {
    std::fprintf(stderr, "kiv: cannot open the translation file %s\n", file.c_str());
    return false;
  }
  // One byte past the limit is enough to show the file is too long, so a larger file is never read
  // whole.
  std::vector<uint8_t> lines(static_cast<size_t>(in.Length() < kMessageTableLimit ? in.Length() : kMessageTableLimit + 1));
  size_t done = 0;
  while (done < lines.size()) {
    const int64_t n = in.Read(lines.data() + done, lines.size() - done);
    // A read error or the file's end stops the loop; the resize keeps only what was read.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  lines.resize(done);

  uint8_t marker[kTranslationMarker.kSize];
  RevealPattern(kTranslationMarker, marker);
  uint8_t archiveMarker[kArchiveMarker.kSize];
  RevealPattern(kArchiveMarker, archiveMarker);
  block.clear();
  if (lines.size() < sizeof marker || std::memcmp(lines.data(), marker, sizeof marker) != 0) {
    // The marker line: the marker and one more asterisk.
    block.assign(marker, marker + sizeof marker);
    block.push_back('*');
    block.push_back('\r');
    block.push_back('\n');
  }
  block.insert(block.end(), lines.begin(), lines.end());
  block.push_back('\r');
  block.push_back('\n');
  // The module stops its search at the archive's marker, even its first six bytes.
  if (Contains(block, archiveMarker, sizeof archiveMarker - 1)) {
    std::fprintf(stderr, "kiv: the translation file %s holds the archive marker\n", file.c_str());
    return false;
  }
  // Checked after the marker line and the final line break are added, so they count toward the
  // limit.
  if (block.size() > kMessageTableLimit) {
    std::fprintf(stderr, "kiv: the translation file %s is larger than %u bytes\n", file.c_str(),
                 static_cast<unsigned>(kMessageTableLimit) - 16);
    return false;
  }
  return true;
}
