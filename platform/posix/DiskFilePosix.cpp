// DiskFile's system calls on POSIX: descriptors, UTF-8 names.
#define _FILE_OFFSET_BITS 64
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/DiskFileNative.h"
#include "platform/FileSystem.h"
#include "platform/posix/WriteGuardNative.h"

namespace {

// A single read or write call moves at most this much (Linux moves at most about 2 GiB).
constexpr size_t kMaxTransfer = size_t{1} << 30;

int Descriptor(FileHandle h) { return static_cast<int>(h); }

}  // namespace

FileHandle NativeOpenFile(const char* name, const WideChar* wideName, bool create, bool update,
                          bool /*shareWrite*/) {
  char path[kHostPathCapacity];
  if (!ToHostPath(name, wideName, path, sizeof path) || path[0] == 0) {
    errno = ENAMETOOLONG;
    return kNoFileHandle;
  }
  int flags = O_CLOEXEC;
  if (create) {
    // Not truncated at the open: a file the write guard protects must be refused before
    // anything of it is lost (platform/WriteGuard.h).
    flags |= O_RDWR | O_CREAT;
  } else {
    flags |= update ? O_RDWR : O_RDONLY;
  }
  int fd;
  do {
    fd = open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFileHandle;
  // A folder opens for reading on POSIX but not on Windows: refuse it here too.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return kNoFileHandle;
  }
  if (create) {
    if (IsGuardedIdentity(st.st_dev, st.st_ino)) {
      close(fd);
      errno = EBUSY;
      return kNoFileHandle;
    }
    // Replacing: only a regular file has contents to drop (devices and pipes take none).
    if (S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd, 0) != 0) {
      const int error = errno;
      close(fd);
      errno = error;
      return kNoFileHandle;
    }
  }
  return static_cast<FileHandle>(fd);
}

bool NativeCloseFile(FileHandle handle) {
  // Linux releases the descriptor even when close reports EINTR; never close twice.
  return close(Descriptor(handle)) == 0 || errno == EINTR;
}

bool NativeReadFile(FileHandle handle, void* buffer, size_t count, size_t* got) {
  *got = 0;
  if (handle == kNoFileHandle) {
    errno = EBADF;
    return false;
  }
  auto* p = static_cast<unsigned char*>(buffer);
  while (*got < count) {
    size_t ask = count - *got < kMaxTransfer ? count - *got : kMaxTransfer;
    ssize_t r = read(Descriptor(handle), p + *got, ask);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    *got += static_cast<size_t>(r);
    if (static_cast<size_t>(r) < ask) {
      // A pipe or device gives what it has now, like one ReadFile; a regular file is read
      // on until the count or the end.
      struct stat st;
      if (fstat(Descriptor(handle), &st) != 0 || !S_ISREG(st.st_mode)) break;
    }
  }
  return true;
}

bool NativeWriteFile(FileHandle handle, const void* buffer, size_t count, size_t* written) {
  *written = 0;
  if (handle == kNoFileHandle) {
    errno = EBADF;
    return false;
  }
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (*written < count) {
    size_t ask = count - *written < kMaxTransfer ? count - *written : kMaxTransfer;
    ssize_t r = write(Descriptor(handle), p + *written, ask);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      errno = ENOSPC;
      return false;
    }
    *written += static_cast<size_t>(r);
  }
  return true;
}

bool NativeWriteSourceUnreadable() { return errno == EFAULT; }

bool NativeSetPosition(FileHandle handle, int64_t offset, SeekMethod method,
                       uint64_t* position) {
  int whence = method == SeekBegin ? SEEK_SET : method == SeekCurrent ? SEEK_CUR : SEEK_END;
  off_t r = lseek(Descriptor(handle), static_cast<off_t>(offset), whence);
  if (r < 0) return false;
  *position = static_cast<uint64_t>(r);
  return true;
}

bool NativeSetEnd(FileHandle handle) {
  off_t here = lseek(Descriptor(handle), 0, SEEK_CUR);
  return here >= 0 && ftruncate(Descriptor(handle), here) == 0;
}

bool NativeReserve(FileHandle handle, uint64_t size) {
#if defined(__linux__)
  // fallocate, not posix_fallocate: the latter falls back to writing zeros where the file
  // system has no allocation call, which would double the writing.
  // fallocate never shortens a file; setting the end does, so a longer file is left to that.
  struct stat st;
  if (size > static_cast<uint64_t>(INT64_MAX) || fstat(Descriptor(handle), &st) != 0 ||
      static_cast<uint64_t>(st.st_size) > size) {
    return false;
  }
  int r;
  do {
    r = fallocate(Descriptor(handle), 0, 0, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0;
#else
  (void)handle;
  (void)size;
  return false;
#endif
}

namespace {

struct timespec SpecFromFileTime(FileTime t) {
  struct timespec ts;
  if (t == 0) {
    ts.tv_sec = 0;
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  uint32_t ns = 0;
  ts.tv_sec = static_cast<time_t>(UnixFromFileTime(t, &ns));
  ts.tv_nsec = static_cast<long>(ns);
  return ts;
}

FileTime FileTimeFromSpec(const struct timespec& ts) {
  return FileTimeFromUnix(static_cast<int64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec));
}

}  // namespace

bool NativeSetTimes(FileHandle handle, FileTime /*created*/, FileTime accessed, FileTime modified) {
  // POSIX keeps no settable creation time.
  if (accessed == 0 && modified == 0) return true;
  struct timespec times[2] = {SpecFromFileTime(accessed), SpecFromFileTime(modified)};
  return futimens(Descriptor(handle), times) == 0;
}

bool NativeGetTimes(FileHandle handle, FileTime* created, FileTime* accessed,
                    FileTime* modified) {
  struct stat st;
  if (fstat(Descriptor(handle), &st) != 0) return false;
  *created = 0;
  *accessed = FileTimeFromSpec(st.st_atim);
  *modified = FileTimeFromSpec(st.st_mtim);
  return true;
}

bool NativeIsCharacterOrPipe(FileHandle handle) {
  struct stat st;
  if (fstat(Descriptor(handle), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

