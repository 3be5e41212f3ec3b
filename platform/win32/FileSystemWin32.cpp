// File-system calls by name on Windows: the W call with the wide name on the NT family when a
// wide name is given, else the A call with the narrow name; a path too long for the classic
// calls goes to the W call in its extended form (ExtendedPath.h).
#include <windows.h>
#include "platform/FileSystem.h"
#include "platform/StringUtil.h"
#include "platform/TimeStamp.h"
#include "platform/win32/ExtendedPath.h"

namespace {

// The 9x family sets the top bit of GetVersion's result; the test runs on the first call and the
// answer is kept in a function-local static.
bool IsNtFamily() {
  static const bool nt = (GetVersion() & 0x80000000u) == 0;
  return nt;
}

// The W calls take LPCWSTR, so each wide name is handed to them as that type without being
// converted.
LPCWSTR W(const WideChar* s) { return reinterpret_cast<LPCWSTR>(s); }

}  // namespace

// On the 9x family a wide name is ignored, so the A call gets the narrow name even when a wide one
// was given.
bool UseWideName(const WideChar* wide) {
  return wide != nullptr && wide[0] != 0 && IsNtFamily();
}

// The narrow name is passed on unchanged and the wide name is not used; false only when StrCopy
// returns null.
bool ToHostPath(const char* name, const WideChar* /*wide*/, char* out, size_t outSize) {
  return StrCopy(out, outSize, name) != nullptr;
}

// Both not-found errors mean a folder on the way is missing (CreateDirNoParent); any other error,
// such as a folder that already exists, gives CreateDirFailed.
int32_t CreateOneDirectory(const char* name, const WideChar* wide, uint32_t attributes) {
  WideChar buffer[kExtendedPathCapacity];
  // The buffer must live as long as use, because the extended form is built inside it.
  const WideChar* use = SystemWideName(name, wide, buffer);
  BOOL ok = use != nullptr ? CreateDirectoryW(W(use), nullptr) : CreateDirectoryA(name, nullptr);
  if (!ok) {
    DWORD error = GetLastError();
    return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? CreateDirNoParent
                                                                              : CreateDirFailed;
  }
  // The result of SetAttributes is not checked, so a folder that was made reports CreateDirOk even
  // when its attributes could not be set.
  SetAttributes(name, wide, attributes);
  return CreateDirOk;
}

uint32_t GetAttributes(const char* name, const WideChar* wide) {
  WideChar buffer[kExtendedPathCapacity];
  const WideChar* use = SystemWideName(name, wide, buffer);
  // The system's failure value is returned unchanged; PathExists compares the result with
  // kInvalidAttributes.
  return use != nullptr ? GetFileAttributesW(W(use)) : GetFileAttributesA(name);
}

bool PathExists(const char* name, const WideChar* wide) {
  return GetAttributes(name, wide) != kInvalidAttributes;
}

bool SetAttributes(const char* name, const WideChar* wide, uint32_t attributes) {
  WideChar buffer[kExtendedPathCapacity];
  const WideChar* use = SystemWideName(name, wide, buffer);
  return use != nullptr ? SetFileAttributesW(W(use), attributes) != 0
                           : SetFileAttributesA(name, attributes) != 0;
}

bool DeleteOneFile(const char* name, const WideChar* wide) {
  WideChar buffer[kExtendedPathCapacity];
  const WideChar* use = SystemWideName(name, wide, buffer);
  return use != nullptr ? DeleteFileW(W(use)) != 0 : DeleteFileA(name) != 0;
}

void SetDirectoryTimes(const char* name, const FileStamp* modified, const FileStamp* created,
                       const FileStamp* accessed, const WideChar* wide) {
  // Only the NT family can open a folder as a handle, so on 9x the times are left as they are.
  if (!IsNtFamily()) return;
  uint32_t attributes = GetAttributes(name, wide);
  // A read-only folder has that attribute lifted for the write open, and it is put back on the
  // failure path and on the normal path.
  bool cleared = attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0;
  if (cleared) SetAttributes(name, wide, 0);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  WideChar buffer[kExtendedPathCapacity];
  const WideChar* wideUsed = SystemWideName(name, wide, buffer);
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder.
  HANDLE h = wideUsed != nullptr
                 ? CreateFileW(W(wideUsed), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                 : CreateFileA(name, GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (cleared) SetAttributes(name, wide, attributes);
    return;
  }
  FILETIME ft[3];
  const FILETIME* use[3] = {nullptr, nullptr, nullptr};
  // The order matches SetFileTime's creation, access and write parameters.
  const FileStamp* stamps[3] = {created, accessed, modified};
  for (int i = 0; i < 3; ++i) {
    if (stamps[i] == nullptr || !stamps[i]->IsSet()) continue;
    FileTime t = stamps[i]->ToFileTime();
    if (t == 0) continue;  // not a valid date
    // The 64-bit count is split into halves, so t = 0x100000002 gives low 2 and high 1.
    ft[i].dwLowDateTime = static_cast<DWORD>(t & 0xFFFFFFFFu);
    ft[i].dwHighDateTime = static_cast<DWORD>(t >> 32);
    use[i] = &ft[i];
  }
  // A null pointer leaves that time unchanged, and the result is ignored.
  SetFileTime(h, use[0], use[1], use[2]);
  CloseHandle(h);
  if (cleared) SetAttributes(name, wide, attributes);
}

bool FullPathOf(const char* source, char* out, size_t outSize) {
  char full[kPathCapacity];
  // On success the length is returned without the terminator; when the buffer is too small the
  // size needed is returned, so only n < sizeof full means the path fit.
  DWORD n = GetFullPathNameA(source, sizeof full, full, nullptr);
  if (n != 0 && n < sizeof full && StrCopy(out, outSize, full) != nullptr) return true;
  // On failure out holds the source unchanged, or an empty string when it does not fit; when out
  // is source, nothing is copied.
  if (out != source && StrCopy(out, outSize, source) == nullptr && outSize > 0) out[0] = 0;
  return false;
}
