// Directory scanning: DirScan lists the entries that match a wildcard mask one by one (never
// "." or ".."), FindOne looks up one named file. Both fill a FoundFile.
//
// Masks: the final component may hold * and ?; the part before it names the folder. On
// Windows the system's FindFirstFile rules apply (case-insensitive, 8.3 names also match);
// on POSIX the folder is read with the same rules (ASCII case-insensitive; * and ? only), the
// separator is '/', names are UTF-8 and there are no short names.
#pragma once
#include <cstdint>
#include "platform/TimeStamp.h"
#include "platform/Types.h"

struct FoundFile {
  char name[kPathCapacity] = {};          // mask's folder part + found name (narrow)
  WideChar wideName[kPathCapacity] = {};  // same, wide; empty when name is printable ASCII
  uint64_t size = 0;
  uint32_t attributes = 0;
  uint32_t dosTime = 0;                   // modified, as DOS date/time
  bool isDirectory = false;
  FileStamp modified, created, accessed;  // local times (unset when the system has none)
  char shortName[kPathCapacity] = {};     // 8.3 alternate name, empty when none
  // Exactly as found, for setting them back later: creation, last access, last write.
  FileTime rawCreated = 0, rawAccessed = 0, rawModified = 0;
};

class DirScan {
 public:
  DirScan();
  ~DirScan();
  DirScan(const DirScan&) = delete;
  DirScan& operator=(const DirScan&) = delete;

  // Sets the narrow mask (and, when no wide mask is set, the wide one made from it) and
  // starts a new search at the next Next. A mask that does not fit is refused: the scan then
  // has no mask and Next returns false.
  void SetMask(const char* mask);
  // Sets the wide mask (and the narrow one made from it); same rules.
  void SetWideMask(const WideChar* mask);
  // The next match; false when there is no mask or no further match.
  bool Next(FoundFile& out);

 private:
  void CloseSearch();
  char mask[kPathCapacity] = {};
  WideChar wideMask[kPathCapacity] = {};
  bool first = true;
  void* search = nullptr;  // backend search state; null when no search is open
};

// True when the name exists (out filled); false for a name with wildcards (without touching
// the file system) or one that does not exist.
bool FindOne(const char* name, const WideChar* wideName, FoundFile& out);
