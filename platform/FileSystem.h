// The file-system calls that take a name. Each takes a narrow name (ANSI code page) and an
// optional wide name; when the wide name is given and non-empty it is the one used (Windows
// NT: the W call; POSIX: converted to UTF-8), else the narrow one. Names use backslashes (the
// archive's separator); the POSIX backend maps them to slashes (ToHostPath).
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

struct FileStamp;  // platform/TimeStamp.h

constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
// Windows attribute bits (also what archives store for hosts that keep attributes).
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrVolumeLabel = 0x08;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrReparsePoint = 0x400;

// Result of CreateOneDirectory.
enum CreateDirResult : int32_t {
  CreateDirOk = 0,
  CreateDirFailed = 1,         // any failure other than a missing parent (it may exist)
  CreateDirNoParent = 2,       // a parent folder is missing
};

// Creates one folder, then gives it the attributes.
int32_t CreateOneDirectory(const char* name, const WideChar* wide, uint32_t attributes);
// Creates each folder along the path (at every backslash; failures ignored, the folder
// usually exists). Unless skipLast is set (the path ends in a file name) or the path ends in
// a separator, the full path is created too and that result returned; else CreateDirOk.
// Paths of kPathCapacity or more units are refused (CreateDirFailed) as a whole.
int32_t CreateDirectoryChain(const char* name, const WideChar* wide, bool skipLast);
// Sets a folder's times; each stamp counts when given and set (year not 0). Gives up
// silently when the folder cannot be opened; a read-only attribute is cleared for the call
// and restored. The optional wide name is used as everywhere else. POSIX has no creation
// time: `created` is ignored there.
void SetDirectoryTimes(const char* name, const FileStamp* modified, const FileStamp* created,
                       const FileStamp* accessed, const WideChar* wide = nullptr);
bool PathExists(const char* name, const WideChar* wide = nullptr);
// Windows attribute bits (POSIX: kAttrDirectory for a folder, kAttrReadOnly without write
// permission, kAttrArchive otherwise), or
// kInvalidAttributes when the object does not exist.
uint32_t GetAttributes(const char* name, const WideChar* wide = nullptr);
inline bool IsDirectoryAttr(uint32_t attributes) {
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}
bool SetAttributes(const char* name, const WideChar* wide, uint32_t attributes);
bool DeleteOneFile(const char* name, const WideChar* wide = nullptr);
// The full path of source into out. False when the system call fails or the result does not
// fit outSize; out then holds the source unchanged when it fits, else is empty.
bool FullPathOf(const char* source, char* out, size_t outSize);

// Room for a name in the system's form (POSIX: UTF-8): a wide name of 1023 units takes at most
// three bytes a unit, and a full path joined from the current folder may reach the system's
// own limit of 4096 bytes.
constexpr size_t kHostPathCapacity = 4 * kPathCapacity;

// The name to hand to the operating system: the wide name (converted to UTF-8) when given and
// non-empty, else the narrow one; on POSIX backslashes (not trail bytes) become slashes.
// False when it does not fit outSize (out is then empty). Windows: a plain bounded copy of
// the narrow name.
bool ToHostPath(const char* name, const WideChar* wide, char* out, size_t outSize);
// True when the wide name is the one to use (given, non-empty, and, on Windows, NT family).
bool UseWideName(const WideChar* wide);
