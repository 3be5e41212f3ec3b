/*
 * POSIX form of two host-file calls: IdentityOf turns a name into its stat device and inode
 * numbers, and ReplaceWithFile moves one file onto another name with rename.
 */
#include "pack/HostFiles.h"

#include <stdio.h>
#include <sys/stat.h>

#include "platform/FileSystem.h"

FileIdentity IdentityOf(const char* name, const WideChar* wide) {
  FileIdentity id;
  char host[kPathCapacity * 3];
  struct stat st;
  // When the name cannot be converted to a host path or stat fails, id is returned exactly as
  // constructed.
  if (!ToHostPath(name, wide, host, sizeof host) || stat(host, &st) != 0) return id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  id.valid = true;
  return id;
}

bool ReplaceWithFile(const char* from, const char* to) {
  char hostFrom[kPathCapacity * 3];
  char hostTo[kPathCapacity * 3];
  if (!ToHostPath(from, nullptr, hostFrom, sizeof hostFrom) ||
      !ToHostPath(to, nullptr, hostTo, sizeof hostTo)) {
    return false;
  }
  return rename(hostFrom, hostTo) == 0;
}
