/*
 * Classifies a file by its first bytes and computes the write order of a solid archive. Files are
 * stable-sorted by lower-cased extension, then by ContentKind. Folders are appended after every
 * file, in their input order.
 */
#include "pack/SolidOrder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The extension of an archive name's last component, lower case (ASCII); empty for none.
std::string KindOf(const std::string& archiveName) {
  const size_t slash = archiveName.find_last_of('\\');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = archiveName.find_last_of('.');
  // Only backslashes count as separators here. A dot inside a folder component, or a dot at the
  // start of the last component as in "dir\.profile", gives no extension.
  if (dot == std::string::npos || dot <= start) return std::string();
  std::string kind = archiveName.substr(dot + 1);
  for (char& c : kind)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return kind;
}

bool StartsWith(const uint8_t* head, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(head, magic, length) == 0;
}

}  // namespace

ContentKind ClassifyContent(const uint8_t* head, size_t size) {
  static const struct {
    const char* bytes;
    size_t length;
  } kPacked[] = {
      // images, zip, gzip, bzip2, xz, zstd, Ogg, FLAC, MP3 with tags, Matroska
      {"\x89PNG", 4}, {"\xFF\xD8\xFF", 3}, {"GIF8", 4},     {"PK\x03\x04", 4},
      {"\x1F\x8B", 2}, {"BZh", 3},          {"\xFD" "7zXZ", 5}, {"\x28\xB5\x2F\xFD", 4},
      {"OggS", 4},     {"fLaC", 4},         {"ID3", 3},      {"\x1A\x45\xDF\xA3", 4},
  };
  for (const auto& magic : kPacked) {
    // Signatures are checked before the text test, so a known magic wins even when the head has no
    // zero byte.
    if (StartsWith(head, size, magic.bytes, magic.length)) return ContentCompressed;
  }
  if (StartsWith(head, size, "MZ", 2) || StartsWith(head, size, "\x7F" "ELF", 4)) {
    return ContentExecutable;
  }
  // Text: no zero byte and hardly any other control byte but white space.
  size_t controls = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = head[i];
    if (b == 0) return ContentBinary;
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') ++controls;
  }
  // At most one control byte per 50 is allowed: a 512-byte head may hold 10 (500 <= 512) but not
  // 11 (550). An empty head counts as binary.
  return size > 0 && controls * 50 <= size ? ContentText : ContentBinary;
}

std::vector<size_t> SolidOrder(const std::vector<SourceItem>& items,
                               const std::vector<ContentKind>& kinds) {
  std::vector<size_t> files, folders;
  std::vector<std::string> extensions(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].directory) {
      folders.push_back(i);
    } else {
      extensions[i] = KindOf(items[i].archiveName);
      files.push_back(i);
    }
  }
  // With no kinds given, every file compares as binary, so only the extension separates them.
  auto content = [&](size_t i) { return kinds.empty() ? ContentBinary : kinds[i]; };
  // stable_sort keeps discovery order among equal keys. Extensions compare byte-wise, so files
  // without one (empty string) come first.
  std::stable_sort(files.begin(), files.end(), [&](size_t a, size_t b) {
    if (extensions[a] != extensions[b]) return extensions[a] < extensions[b];
    return content(a) < content(b);
  });
  // Folders go after all files, so a folder's entry always follows everything inside it.
  files.insert(files.end(), folders.begin(), folders.end());
  return files;
}
