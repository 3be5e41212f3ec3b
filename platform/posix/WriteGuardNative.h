// The POSIX side of the write guard (platform/WriteGuard.h) for the backend's own use.
#pragma once
#include <sys/types.h>

// True when a guard is in force and (device, inode) is one of the guarded files.
bool IsGuardedIdentity(dev_t device, ino_t inode);
