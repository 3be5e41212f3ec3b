/*
 * Collects the items for a new archive. AddPath trims trailing separators and expands a wildcard
 * by calling itself on each match. It treats ".", ".." and roots as their contents at the top of
 * the archive, and otherwise stores the item under its last name component. Walk recurses through
 * a folder with a growing archive prefix. A folder's own item is added only after its walk
 * returns, so its contents come before it. AddItem enforces the name length limit and sums
 * totalSize.
 */
#include "pack/SourceList.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/DirScan.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "run/RunHooks.h"

namespace {

#ifdef _WIN32
constexpr char kHostSeparator = '\\';
#else
constexpr char kHostSeparator = '/';
#endif
// The attribute bits worth carrying.
constexpr uint32_t kKeptAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;
// Folders nested deeper than this are refused (the path buffers end well before).
constexpr int kDeepestFolder = 512;

void Notice(const std::string& text) { Hooks().UiLogLine(text.c_str()); }

// When the scan gave a wide name, its component is used as it is. Otherwise the narrow component
// is converted, and a failed conversion leaves the wide name empty.
std::u16string WideOf(const FoundFile& f, const char* narrowPart, const WideChar* widePart) {
  if (f.wideName[0] != 0) return std::u16string(widePart);
  WideChar wide[kPathCapacity];
  if (ToWide(narrowPart, wide, kPathCapacity)) return std::u16string(wide);
  return std::u16string();
}

bool IsDotName(const char* name) {
  // An empty base name is treated like "." and "..".
  return name[0] == 0 || !strcmp(name, ".") || !strcmp(name, "..");
}

// Host path without separators at the end ("/" and "C:\" stay as they are).
std::string TrimSeparators(std::string path) {
  while (path.size() > 1 && IsPathSeparator(path.back())) {
    // "C:\" keeps its separator, so it still names the drive's root; "build/app//" becomes
    // "build/app", and "/" stays because the loop needs more than one character.
    if (path.size() == 3 && path[1] == ':') break;
    path.pop_back();
  }
  return path;
}

std::string Join(const std::string& folder, const std::string& name, char separator) {
  if (folder.empty()) return name;
  // A folder that already ends in a separator (a root) gets no second one.
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + separator + name;
}

std::u16string JoinWide(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + u'\\' + name;
}

}  // namespace

bool SourceList::IsExcluded(const char* name, const WideChar* wide) const {
  // Without exclusions no identity lookup is done.
  if (excluded.empty()) return false;
  const FileIdentity id = IdentityOf(name, wide);
  for (const FileIdentity& e : excluded) {
    if (id.SameAs(e)) return true;
  }
  return false;
}

bool SourceList::AddItem(SourceItem item, std::string& error) {
  // Both the narrow and the wide archive name must be shorter than kPathCapacity. Only accepted
  // items add their size to totalSize; folders add 0.
  if (item.archiveName.size() >= kPathCapacity || item.archiveWide.size() >= kPathCapacity) {
    error = item.hostName + ": the name is too long for an archive entry";
    return false;
  }
  totalSize += item.size;
  items.push_back(std::move(item));
  return true;
}

bool SourceList::AddPath(const std::string& given, std::string& error) {
  const std::string path = TrimSeparators(given);
  if (HasWildcards(path.c_str())) {
    // A mask (as a Windows command line leaves it): each match is added as if named.
    DirScan scan;
    scan.SetMask(path.c_str());
    FoundFile f;
    bool any = false;
    // Each match goes through AddPath, so it gets the same naming rules as a named path. The first
    // failure stops the loop, and items added before it stay in the list.
    while (scan.Next(f)) {
      any = true;
      if (!AddPath(f.name, error)) return false;
    }
    if (!any) error = given + ": no such file or folder";
    return any;
  }
  const char* base = NameOfPath(path.c_str());
  const uint32_t attributes = GetAttributes(path.c_str());
  if (attributes == kInvalidAttributes) {
    error = given + ": no such file or folder";
    return false;
  }
  // A directory whose base name is empty is a root.
  if (IsDotName(base) || (IsDirectoryAttr(attributes) && base[0] == 0)) {
    // ".", ".." or a root: the contents at the top of the archive.
    if (!IsDirectoryAttr(attributes)) {
      error = given + ": no such file or folder";
      return false;
    }
    return Walk(path, std::u16string(), std::string(), std::u16string(), 0, error);
  }
  FoundFile f;
  if (!FindOne(path.c_str(), nullptr, f)) {
    error = given + ": cannot be read";
    return false;
  }
  SourceItem item;
  item.hostName = f.name;
  item.hostWide = f.wideName;
  item.archiveName = NameOfPath(f.name);
  item.archiveWide = WideOf(f, NameOfPath(f.name), NameOfPath(f.wideName));
  item.modified = f.modified;
  // The folder is walked at depth 1 before its own item is added.
  if (f.isDirectory) {
    item.directory = true;
    item.attributes = (f.attributes & kKeptAttributes) | kAttrDirectory;
    if (!Walk(item.hostName, item.hostWide, item.archiveName, item.archiveWide, 1, error)) {
      return false;
    }
    return AddItem(std::move(item), error);
  }
  // A named file that is excluded is an error; inside Walk the same case is skipped silently.
  if (IsExcluded(f.name, f.wideName)) {
    error = given + ": this is the archive being written";
    return false;
  }
  item.size = f.size;
  item.attributes = f.attributes & kKeptAttributes & ~kAttrDirectory;
  return AddItem(std::move(item), error);
}

bool SourceList::Walk(const std::string& hostFolder, const std::u16string& wideFolder,
                      const std::string& prefix, const std::u16string& widePrefix, int depth,
                      std::string& error) {
  if (depth > kDeepestFolder) {
    error = hostFolder + ": folders nested too deeply";
    return false;
  }
  const std::string mask = Join(hostFolder, "*", kHostSeparator);
  // The wide mask is used only when the folder's wide name is known; otherwise the scan uses the
  // narrow mask.
  const std::u16string wideMask = wideFolder.empty() ? std::u16string() : JoinWide(wideFolder, u"*");
  if (mask.size() >= kPathCapacity || wideMask.size() >= kPathCapacity) {
    error = hostFolder + ": the path is too long";
    return false;
  }
  DirScan scan;
  if (!wideMask.empty()) scan.SetWideMask(wideMask.c_str());
  else scan.SetMask(mask.c_str());
  FoundFile f;
  while (scan.Next(f)) {
    const char* part = NameOfPath(f.name);
    SourceItem item;
    item.hostName = f.name;
    item.hostWide = f.wideName;
    // Archive names always join with a backslash, whatever the host separator.
    item.archiveName = prefix.empty() ? std::string(part) : prefix + "\\" + part;
    const std::u16string widePart = WideOf(f, part, NameOfPath(f.wideName));
    item.archiveWide = widePrefix.empty() && prefix.empty() ? widePart
                       : JoinWide(widePrefix, widePart);
    item.modified = f.modified;
    // A link to a folder is never followed. A link to a file is kept only if its target's
    // attributes can still be read.
    if (f.attributes & kAttrReparsePoint) {
      if (f.isDirectory) {
        Notice("kiv: not following the link to a folder " + item.hostName);
        continue;
      }
      if (GetAttributes(f.name, f.wideName[0] ? f.wideName : nullptr) == kInvalidAttributes) {
        Notice("kiv: skipping the broken link " + item.hostName);
        continue;
      }
    }
    if (f.isDirectory) {
      item.directory = true;
      item.attributes = (f.attributes & kKeptAttributes) | kAttrDirectory;
      if (!Walk(item.hostName, item.hostWide, item.archiveName, item.archiveWide, depth + 1,
                error)) {
        return false;
      }
    } else {
      // Excluded files found while walking are dropped without a message.
      if (IsExcluded(f.name, f.wideName[0] ? f.wideName : nullptr)) continue;
      item.size = f.size;
      item.attributes = f.attributes & kKeptAttributes & ~kAttrDirectory;
    }
    // A subfolder's item is added here, after its own Walk has added its contents.
    if (!AddItem(std::move(item), error)) return false;
  }
  return true;
}
