// The backend primitives under DiskFile, TimeStamp and DirScan: one implementation in
// platform/posix/, one in platform/win32/. No error policy here: each returns whether the
// system call worked.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/FileHandle.h"
#include "platform/TimeStamp.h"
#include "platform/Types.h"

// Names follow the file-system wrappers (platform/FileSystem.h): the wide name when given
// and non-empty (Windows NT: the W call; POSIX: in UTF-8), else the narrow one; on POSIX
// backslashes become slashes.
// Opens (create: CREATE_ALWAYS read/write share read; else OPEN_EXISTING, read plus write
// with update, share read plus share write with shareWrite). kNoFileHandle on failure.
FileHandle NativeOpenFile(const char* name, const WideChar* wideName, bool create, bool update,
                          bool shareWrite);
bool NativeCloseFile(FileHandle handle);
// Reads up to count bytes; *got is what arrived (0 at end of file).
bool NativeReadFile(FileHandle handle, void* buffer, size_t count, size_t* got);
// Writes count bytes; *written is what was written, also when the call fails part-way.
bool NativeWriteFile(FileHandle handle, const void* buffer, size_t count, size_t* written);
// Right after a failed NativeWriteFile: true when it failed because the system could not
// read the caller's buffer (a page of a mapped file that is gone), not because of the file
// written to.
bool NativeWriteSourceUnreadable();
// Moves the position (absolute offsets must not be negative); the new position in *position.
bool NativeSetPosition(FileHandle handle, int64_t offset, SeekMethod method, uint64_t* position);
// Ends the file at the current position.
bool NativeSetEnd(FileHandle handle);
// Extends the file to size with its disk space allocated (the position is unchanged); false
// when the system or file system cannot, and the caller then sets the end instead.
bool NativeReserve(FileHandle handle, uint64_t size);
// Each time 0 is left alone.
bool NativeSetTimes(FileHandle handle, FileTime created, FileTime accessed, FileTime modified);
bool NativeGetTimes(FileHandle handle, FileTime* created, FileTime* accessed, FileTime* modified);
bool NativeIsCharacterOrPipe(FileHandle handle);
