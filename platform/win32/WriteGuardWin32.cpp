// The write guard on Windows: nothing to do. The archive reader opens its file without write
// sharing, so the system itself refuses to open it for writing while it is read.
#include "platform/WriteGuard.h"

ArchiveWriteGuard::ArchiveWriteGuard() = default;
ArchiveWriteGuard::~ArchiveWriteGuard() = default;
bool GuardOpenFile(FileHandle) { return true; }
GuardResult GuardFileByName(const char*, const WideChar*) { return GuardNotFound; }
bool IsGuardedFile(const char*, const WideChar*) { return false; }
