// Finding the translation table in a file and decoding it.
#include <cstring>

#include "platform/Dbcs.h"
#include "platform/DiskFileNative.h"
#include "platform/ImagePattern.h"
#include "platform/Memory.h"
#include "platform/Types.h"
#include "ui/Messages.h"
#include "ui/ModuleResources.h"

namespace {

// The search reads blocks of this size; each next block starts this many bytes before the
// previous one ended, so that a marker across the boundary is seen whole.
constexpr size_t kSearchBlock = 8192;
constexpr size_t kSearchOverlap = 16;
constexpr int kSearchBlocks = 64;
// At most kMessageTableLimit bytes are read from the marker on; the buffer has room to spare
// for the NUL.
constexpr size_t kTableLimit = kMessageTableLimit;
constexpr size_t kTableSlack = 1024;

// Both markers are kept out of the module's image: see platform/ImagePattern.h. The search
// stops at the archive marker's first six bytes, as the archive follows the table.
constexpr size_t kTableMarkerLength = kTranslationMarker.kSize;
constexpr size_t kArchiveMarkerStop = kArchiveMarker.kSize - 1;

// Offset of the table marker in the source; false when there is none before the archive's
// marker, within the searched blocks, or before the end.
bool FindTableMarker(MessageSource& source, uint64_t* markerPos) {
  unsigned char block[kSearchBlock];
  uint8_t tableMarker[kTranslationMarker.kSize];
  uint8_t archiveMarker[kArchiveMarker.kSize];
  RevealPattern(kTranslationMarker, tableMarker);
  RevealPattern(kArchiveMarker, archiveMarker);
  uint64_t pos = 0;
  for (int i = 0; i < kSearchBlocks; ++i) {
    int64_t got = source.ReadAt(pos, block, sizeof block);
    if (got < static_cast<int64_t>(kSearchOverlap)) return false;
    const size_t n = static_cast<size_t>(got);
    const bool last = n < sizeof block;  // the end of the file
    // A full block is searched up to its overlap (the rest is searched in the next block);
    // the last block to its end.
    const size_t limit = last ? n : n - kSearchOverlap + 1;
    for (size_t at = 0; at < limit; ++at) {
      if (block[at] == tableMarker[0] && at + kTableMarkerLength <= n &&
          std::memcmp(block + at, tableMarker, kTableMarkerLength) == 0) {
        *markerPos = pos + at;
        return true;
      }
      if (block[at] == archiveMarker[0] && at + kArchiveMarkerStop <= n &&
          std::memcmp(block + at, archiveMarker, kArchiveMarkerStop) == 0) {
        return false;
      }
    }
    if (last) return false;
    pos += n - kSearchOverlap;
  }
  return false;
}

class FileSource final : public MessageSource {
 public:
  explicit FileSource(FileHandle file) : file(file) {}
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    uint64_t position = 0;
    if (!NativeSetPosition(file, static_cast<int64_t>(offset), SeekBegin, &position)) return -1;
    size_t got = 0;
    return NativeReadFile(file, buffer, count, &got) ? static_cast<int64_t>(got) : -1;
  }

 private:
  FileHandle file;
};

bool HasSeparator(const char* name) {
  return FindCharDbcs(name, '\\') != nullptr || FindCharDbcs(name, '/') != nullptr;
}

}  // namespace

size_t DecodeMessageBlock(char* text, size_t size) {
  size_t in = 0;
  size_t out = 0;
  while (in < size && text[in] != 0) {
    char c = text[in];
    // A double-byte character is copied whole: its trail byte may equal a backslash.
    if (IsLeadByte(c) && in + 1 < size && text[in + 1] != 0) {
      text[out++] = c;
      text[out++] = text[in + 1];
      in += 2;
      continue;
    }
    if (c == '\\' && in + 1 < size) {
      char escaped = 0;
      switch (text[in + 1]) {
        case 'n': escaped = '\n'; break;
        case 'r': escaped = '\r'; break;
        case 't': escaped = '\t'; break;
        case '"': escaped = '"'; break;
        case '\\': escaped = '\\'; break;
        default: break;
      }
      if (escaped != 0) {
        text[out++] = escaped;
        in += 2;
        continue;
      }
    }
    if (c == '\r' || c == '\n') c = '\f';  // the line separator
    text[out++] = c;
    ++in;
  }
  text[out] = 0;
  return out;
}

MessageLoad LoadMessageTableFrom(MessageTable& table, MessageSource& source) {
  table.Clear();
  uint64_t markerPos = 0;
  if (!FindTableMarker(source, &markerPos)) return MessagesNotLoaded;
  char* buffer = static_cast<char*>(MemAlloc(kTableLimit + kTableSlack));
  if (buffer == nullptr) return MessagesNoMemory;
  int64_t got = source.ReadAt(markerPos, buffer, kTableLimit);
  if (got <= 0) {
    MemFree(buffer);
    return MessagesNotLoaded;
  }
  size_t size = DecodeMessageBlock(buffer, static_cast<size_t>(got));
  if (void* smaller = MemRealloc(buffer, size + 1)) buffer = static_cast<char*>(smaller);
  table.text = buffer;
  table.size = static_cast<int32_t>(size);
  return MessagesLoaded;
}

MessageLoad LoadMessageTable(MessageTable& table, const char* fileName) {
  table.Clear();
  char path[kPathCapacity];
  if (!HasSeparator(fileName)) {
    if (!ModuleFolder(path, sizeof path)) return MessagesNotLoaded;
    size_t folderLength = std::strlen(path);
    size_t nameLength = std::strlen(fileName);
    if (folderLength + nameLength >= sizeof path) return MessagesNotLoaded;
    std::memcpy(path + folderLength, fileName, nameLength + 1);
    fileName = path;
  }
  // A missing or unreadable table only means built-in texts: nothing is reported.
  if (std::strlen(fileName) >= kPathCapacity) return MessagesNotLoaded;
  const WideChar noWideName[1] = {0};
  const FileHandle file = NativeOpenFile(fileName, noWideName, false, false, false);
  if (file == kNoFileHandle) return MessagesNotLoaded;
  FileSource source(file);
  const MessageLoad loaded = LoadMessageTableFrom(table, source);
  NativeCloseFile(file);
  return loaded;
}
