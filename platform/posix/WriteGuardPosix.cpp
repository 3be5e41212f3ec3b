// The write guard on POSIX: the guarded files are kept as device and inode numbers.
#include <sys/stat.h>

#include "platform/DiskFile.h"
#include "platform/FileSystem.h"
#include "platform/GrowArray.h"
#include "platform/WriteGuard.h"
#include "platform/posix/WriteGuardNative.h"

namespace {

// UTF-8 of a wide name can take three bytes per unit.
constexpr size_t kHostPathCapacity = 3 * kPathCapacity;

struct Identity {
  dev_t device;
  ino_t inode;
};

// Guards may nest (an extraction inside a test's own scope): files are kept until the last
// scope ends.
int activeScopes = 0;
GrowArray<Identity> guarded;

void Add(const struct stat& st) {
  if (activeScopes == 0 || IsGuardedIdentity(st.st_dev, st.st_ino)) return;
  guarded.Extend(1);
  guarded[guarded.count - 1] = Identity{st.st_dev, st.st_ino};
}

bool StatByName(const char* name, const WideChar* wide, struct stat* st) {
  char path[kHostPathCapacity];
  return ToHostPath(name, wide, path, sizeof path) && path[0] != 0 && stat(path, st) == 0;
}

}  // namespace

ArchiveWriteGuard::ArchiveWriteGuard() { ++activeScopes; }

ArchiveWriteGuard::~ArchiveWriteGuard() {
  if (--activeScopes == 0) guarded.Clear();
}

bool IsGuardedIdentity(dev_t device, ino_t inode) {
  for (size_t i = 0; i < guarded.count; ++i) {
    if (guarded[i].device == device && guarded[i].inode == inode) return true;
  }
  return false;
}

void GuardOpenFile(const DiskFile& file) {
  struct stat st;
  if (activeScopes == 0 || !file.IsOpen() || fstat(static_cast<int>(file.Handle()), &st) != 0) {
    return;
  }
  Add(st);
}

bool GuardFileByName(const char* name, const WideChar* wide) {
  struct stat st;
  if (!StatByName(name, wide, &st)) return false;
  Add(st);
  return true;
}

bool IsGuardedFile(const char* name, const WideChar* wide) {
  struct stat st;
  return guarded.count != 0 && StatByName(name, wide, &st) &&
         IsGuardedIdentity(st.st_dev, st.st_ino);
}
