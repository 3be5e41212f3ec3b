// Files the extraction reads its archive from are never opened for writing. An entry may
// carry the path of the archive itself or of one of its volumes (or the destination may hold
// a link to them); replacing such a file would destroy the archive while it is being read.
//
// While an ArchiveWriteGuard lives, the files given to GuardOpenFile and GuardFileByName are
// refused: IsGuardedFile names them for the extractor (which then reports the entry as not
// created), and creating a file that is one of them fails (DiskFile::CreateNew), so no path
// of the run can truncate them. The guard ends with the scope.
//
// POSIX compares device and inode numbers, so links and other spellings of the same file are
// caught. Windows needs none of it: the archive is open without write sharing, so the system
// refuses to open it for writing; there these calls do nothing.
#pragma once
#include "platform/FileHandle.h"
#include "platform/Types.h"

class ArchiveWriteGuard {
 public:
  ArchiveWriteGuard();
  ~ArchiveWriteGuard();
  ArchiveWriteGuard(const ArchiveWriteGuard&) = delete;
  ArchiveWriteGuard& operator=(const ArchiveWriteGuard&) = delete;
};

enum GuardResult : int32_t {
  GuardNotFound = 0,  // the file does not exist (or cannot be examined)
  GuardAdded = 1,     // guarded (or nothing to do)
  GuardNoMemory = 2,  // the file could not be kept for lack of memory
};

// Guards the open file (nothing when it is closed or no guard is in force); false only when
// there was no memory to keep it.
bool GuardOpenFile(FileHandle handle);
// Guards the named file when it exists.
GuardResult GuardFileByName(const char* name, const WideChar* wide = nullptr);
// True when the named object exists and is a guarded file.
bool IsGuardedFile(const char* name, const WideChar* wide = nullptr);
