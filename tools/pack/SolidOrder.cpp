/*
 * Produces the order in which source items are written. Files come first, stably sorted by the
 * lower-cased text after the last dot of their last backslash-separated component. Folders follow
 * in their original order.
 */
#include "tools/pack/SolidOrder.h"

#include <algorithm>
#include <string>

namespace {

// The extension of an archive name's last component, lower case (ASCII); empty for none.
std::string KindOf(const std::string& archiveName) {
  const size_t slash = archiveName.find_last_of('\\');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = archiveName.find_last_of('.');
  // A dot at or before the start of the last component gives no kind. In "a.b\.cfg" the slash is
  // at 3, the dot at 4 and the start at 4, so the kind is empty.
  if (dot == std::string::npos || dot <= start) return std::string();
  std::string kind = archiveName.substr(dot + 1);
  for (char& c : kind)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return kind;
}

}  // namespace

std::vector<size_t> SolidOrder(const std::vector<SourceItem>& items) {
  std::vector<size_t> files, folders;
  std::vector<std::string> kinds(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].directory) {
      folders.push_back(i);
    } else {
      kinds[i] = KindOf(items[i].archiveName);
      files.push_back(i);
    }
  }
  // The empty kind sorts before any extension, so files without one lead.
  std::stable_sort(files.begin(), files.end(),
                   [&](size_t a, size_t b) { return kinds[a] < kinds[b]; });
  files.insert(files.end(), folders.begin(), folders.end());
  return files;
}
