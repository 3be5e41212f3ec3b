// What goes into a new archive: the files and folders named on the command line, folders
// walked recursively, each with the name it gets in the archive.
//
// Naming: a named file or folder is stored under its final name component, a folder's
// contents below it ("kiv a out.kiv build/app" gives "app", "app\bin\x.exe", ...); "." or a
// root folder adds its contents at the top. A folder's entry comes after its contents, so
// that the time and attributes set on it at extraction are not disturbed by the files
// created inside it afterwards.
//
// Links: a link to a folder found inside a walked folder is not followed (no loops); it is
// skipped with a notice. A link to a file stores the file's content. A link whose target is
// gone is skipped with a notice. A folder or file named on the command line is taken as it
// is, link or not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/TimeStamp.h"
#include "platform/Types.h"
#include "pack/HostFiles.h"

struct SourceItem {
  std::string hostName;          // the name to open (narrow, as the system gave it)
  std::u16string hostWide;       // its wide form; empty when none
  std::string archiveName;       // name inside the archive, "\" separators (ANSI code page)
  std::u16string archiveWide;    // the same, wide
  bool directory = false;
  uint64_t size = 0;
  uint32_t attributes = kAttrArchive;  // Windows attribute bits
  FileStamp modified;
};

class SourceList {
 public:
  // Files that must never be added (the archive being written, the one it replaces).
  void Exclude(const FileIdentity& id) { excluded.push_back(id); }
  // Adds a named path. False (with a message in `error`) when it does not exist or a name
  // does not fit; notices about skipped items go to the run's log through the hooks.
  bool AddPath(const std::string& path, std::string& error);

  const std::vector<SourceItem>& Items() const { return items; }
  uint64_t TotalSize() const { return totalSize; }
  // True when the path names one of the excluded files.
  bool IsExcluded(const char* name, const WideChar* wide) const;

 private:
  bool Walk(const std::string& hostFolder, const std::u16string& wideFolder,
            const std::string& prefix, const std::u16string& widePrefix, int depth,
            std::string& error);
  bool AddItem(SourceItem item, std::string& error);

  std::vector<SourceItem> items;
  std::vector<FileIdentity> excluded;
  uint64_t totalSize = 0;
};
