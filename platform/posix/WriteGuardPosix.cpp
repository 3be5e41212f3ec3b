// The write guard on POSIX: the guarded files are kept as device and inode numbers.
#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/Memory.h"
#include "platform/WriteGuard.h"
#include "platform/posix/WriteGuardNative.h"

namespace {

struct Identity {
  dev_t device;
  ino_t inode;
};

// Guards may nest (an extraction inside a test's own scope): files are kept until the last
// scope ends.
int activeScopes = 0;
struct {
  Identity* items = nullptr;
  size_t count = 0;
  size_t capacity = 0;
} guarded;

void ClearGuarded() {
  MemFree(guarded.items);
  guarded.items = nullptr;
  guarded.count = guarded.capacity = 0;
}

// False when there was no memory for the file.
bool Add(const struct stat& st) {
  if (activeScopes == 0 || IsGuardedIdentity(st.st_dev, st.st_ino)) return true;
  if (guarded.count == guarded.capacity) {
    const size_t grown = guarded.capacity + guarded.capacity / 4 + 32;
    void* block = MemRealloc(guarded.items, grown * sizeof(Identity));
    if (block == nullptr) return false;
    guarded.items = static_cast<Identity*>(block);
    guarded.capacity = grown;
  }
  guarded.items[guarded.count++] = Identity{st.st_dev, st.st_ino};
  return true;
}

bool StatByName(const char* name, const WideChar* wide, struct stat* st) {
  char path[kHostPathCapacity];
  return ToHostPath(name, wide, path, sizeof path) && path[0] != 0 && stat(path, st) == 0;
}

}  // namespace

ArchiveWriteGuard::ArchiveWriteGuard() { ++activeScopes; }

ArchiveWriteGuard::~ArchiveWriteGuard() {
  if (--activeScopes == 0) ClearGuarded();
}

bool IsGuardedIdentity(dev_t device, ino_t inode) {
  for (size_t i = 0; i < guarded.count; ++i) {
    if (guarded.items[i].device == device && guarded.items[i].inode == inode) return true;
  }
  return false;
}

bool GuardOpenFile(FileHandle handle) {
  struct stat st;
  if (activeScopes == 0 || handle == kNoFileHandle || fstat(static_cast<int>(handle), &st) != 0) {
    return true;
  }
  return Add(st);
}

GuardResult GuardFileByName(const char* name, const WideChar* wide) {
  struct stat st;
  if (!StatByName(name, wide, &st)) return GuardNotFound;
  return Add(st) ? GuardAdded : GuardNoMemory;
}

bool IsGuardedFile(const char* name, const WideChar* wide) {
  struct stat st;
  return guarded.count != 0 && StatByName(name, wide, &st) &&
         IsGuardedIdentity(st.st_dev, st.st_ino);
}
