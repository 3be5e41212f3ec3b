// The packer's few file-system needs that the platform layer does not cover: telling whether
// two names are the same file (so an archive is never added to itself) and putting the
// finished archive in place of its temporary name.
#pragma once
#include <cstdint>
#include "platform/Types.h"

struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool valid = false;
  bool SameAs(const FileIdentity& other) const {
    return valid && other.valid && device == other.device && index == other.index;
  }
};

// The identity of the file a name leads to (links followed); invalid when it does not exist.
FileIdentity IdentityOf(const char* name, const WideChar* wide = nullptr);
// Renames `from` to `to`, replacing a file that has that name. True on success.
bool ReplaceWithFile(const char* from, const char* to);
