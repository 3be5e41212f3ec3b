// The native file handle and seek methods shared by the file primitives of the backends
// (platform/DiskFileNative.h) and by the files built on them.
#pragma once
#include <cstdint>

// The native handle: a HANDLE on Windows, a file descriptor on POSIX.
using FileHandle = intptr_t;
constexpr FileHandle kNoFileHandle = -1;  // INVALID_HANDLE_VALUE / no descriptor

enum SeekMethod : int32_t { SeekBegin = 0, SeekCurrent = 1, SeekEnd = 2 };
