// DiskFile's system calls on Windows: the W call with the wide name on the NT family, else the
// A call (a path too long for the classic calls: the W call with its extended form,
// ExtendedPath.h); positions through SetFilePointer's low and high words.
#include <windows.h>

#include "platform/DiskFileNative.h"
#include "platform/FileSystem.h"
#include "platform/win32/ExtendedPath.h"

namespace {

// A single ReadFile or WriteFile moves at most this much (its count is 32 bits).
constexpr size_t kMaxTransfer = size_t{1} << 30;

HANDLE H(FileHandle h) { return reinterpret_cast<HANDLE>(h); }

FILETIME ToFiletime(FileTime t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

FileTime FromFiletime(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}  // namespace

FileHandle NativeOpenFile(const char* name, const WideChar* wideName, bool create, bool update,
                          bool shareWrite) {
  const DWORD access = GENERIC_READ | (create || update ? GENERIC_WRITE : 0);
  const DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  const DWORD disposition = create ? CREATE_ALWAYS : OPEN_EXISTING;
  const DWORD flags = create ? 0 : FILE_FLAG_SEQUENTIAL_SCAN;
  HANDLE h;
  WideChar buffer[kExtendedPathCapacity];
  const WideChar* use = SystemWideName(name, wideName, buffer);
  if (use != nullptr) {
    h = CreateFileW(reinterpret_cast<LPCWSTR>(use), access, share, nullptr, disposition,
                    flags, nullptr);
  } else {
    if (name == nullptr || name[0] == 0) return kNoFileHandle;
    h = CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
  }
  return h == INVALID_HANDLE_VALUE ? kNoFileHandle : reinterpret_cast<FileHandle>(h);
}

bool NativeCloseFile(FileHandle handle) { return CloseHandle(H(handle)) != 0; }

bool NativeReadFile(FileHandle handle, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (handle == kNoFileHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto* p = static_cast<unsigned char*>(buffer);
  while (*got < count) {
    const DWORD ask = static_cast<DWORD>(count - *got < kMaxTransfer ? count - *got : kMaxTransfer);
    DWORD r = 0;
    if (!ReadFile(H(handle), p + *got, ask, &r, nullptr)) {
      // The writer of a pipe has gone: that is the end of the data, not a failure.
      if (GetLastError() == ERROR_BROKEN_PIPE) return true;
      return false;
    }
    *got += r;
    if (r < ask) break;  // end of file, or all a pipe or device has now
  }
  return true;
}

bool NativeWriteFile(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  *written = 0;
  if (handle == kNoFileHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (*written < count) {
    const DWORD ask =
        static_cast<DWORD>(count - *written < kMaxTransfer ? count - *written : kMaxTransfer);
    DWORD w = 0;
    BOOL ok = WriteFile(H(handle), p + *written, ask, &w, nullptr);
    *written += w;
    if (!ok) return false;
    if (w < ask) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
  }
  return true;
}

bool NativeSetPosition(FileHandle handle, int64_t offset, SeekMethod method,
                       uint64_t* position) {
  const DWORD how = method == SeekBegin ? FILE_BEGIN : method == SeekCurrent ? FILE_CURRENT
                                                                              : FILE_END;
  LONG high = static_cast<LONG>(static_cast<uint64_t>(offset) >> 32);
  // A low word of 0xFFFFFFFF is a valid answer: only the last-error value tells failure.
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(H(handle), static_cast<LONG>(static_cast<uint32_t>(offset)),
                                   &high, how);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *position = (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
  return true;
}

bool NativeSetEnd(FileHandle handle) { return SetEndOfFile(H(handle)) != 0; }

// SetEndOfFile already allocates the space on Windows file systems.
bool NativeReserve(FileHandle, uint64_t) { return false; }

bool NativeWriteSourceUnreadable() { return GetLastError() == ERROR_NOACCESS; }

bool NativeSetTimes(FileHandle handle, FileTime created, FileTime accessed, FileTime modified) {
  FILETIME c = ToFiletime(created), a = ToFiletime(accessed), m = ToFiletime(modified);
  return SetFileTime(H(handle), created != 0 ? &c : nullptr, accessed != 0 ? &a : nullptr,
                     modified != 0 ? &m : nullptr) != 0;
}

bool NativeGetTimes(FileHandle handle, FileTime* created, FileTime* accessed,
                    FileTime* modified) {
  FILETIME c, a, m;
  if (!GetFileTime(H(handle), &c, &a, &m)) return false;
  *created = FromFiletime(c);
  *accessed = FromFiletime(a);
  *modified = FromFiletime(m);
  return true;
}

bool NativeIsCharacterOrPipe(FileHandle handle) {
  if (handle == kNoFileHandle) return false;
  const DWORD type = GetFileType(H(handle));
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}
