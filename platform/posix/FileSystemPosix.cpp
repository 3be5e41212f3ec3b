// File-system calls by name on POSIX. Names arrive with backslashes (the archive's separator)
// and are handed to the system with slashes. Attributes are mapped onto the permission bits:
// read-only is "no write permission" for files; folders are never made read-only (that
// would stop extraction into them).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/FileSystem.h"
#include "platform/StringUtil.h"
#include "platform/TimeStamp.h"

namespace {

// Holds the host form of a name in a fixed buffer; ok is false when the conversion fails or gives
// an empty path, and every caller then fails without touching the disk.
struct HostPath {
  char text[kHostPathCapacity];
  bool ok;
  HostPath(const char* name, const WideChar* wide) {
    ok = ToHostPath(name, wide, text, sizeof text) && text[0] != 0;
  }
};

}  // namespace

// The wide name is preferred only when it is present and non-empty; otherwise the narrow name is
// used.
bool UseWideName(const WideChar* wide) { return wide != nullptr && wide[0] != 0; }

// Steps with NextCharPos rather than byte by byte, so each backslash test lands where that
// function says a character starts.
bool ToHostPath(const char* name, const WideChar* wide, char* out, size_t outSize) {
  if (UseWideName(wide)) {
    if (!Utf16ToUtf8(wide, out, outSize)) return false;
  } else if (StrCopy(out, outSize, name) == nullptr) {
    return false;
  }
  for (char* p = out; *p != 0; p = NextCharPos(p))
    if (*p == '\\') *p = '/';
  return true;
}

int32_t CreateOneDirectory(const char* name, const WideChar* wide, uint32_t attributes) {
  HostPath host(name, wide);
  if (!host.ok) return CreateDirFailed;
  // ENOENT or ENOTDIR means a parent component is missing or is not a folder; every other error,
  // an existing entry (EEXIST) included, is CreateDirFailed.
  if (mkdir(host.text, 0777) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? CreateDirNoParent : CreateDirFailed;
  // The mode given to mkdir is reduced by the umask. The result is ignored, and SetAttributes
  // leaves folders as they are anyway.
  SetAttributes(name, wide, attributes);
  return CreateDirOk;
}

uint32_t GetAttributes(const char* name, const WideChar* wide) {
  HostPath host(name, wide);
  struct stat st;
  if (!host.ok || stat(host.text, &st) != 0) return kInvalidAttributes;
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  // Every file reads as archive, and as read-only as well when the owner's write bit is clear;
  // folders report only kAttrDirectory.
  return (st.st_mode & S_IWUSR) ? kAttrArchive : (kAttrArchive | kAttrReadOnly);
}

// stat follows symbolic links, so a link whose target is gone counts as missing.
bool PathExists(const char* name, const WideChar* wide) {
  return GetAttributes(name, wide) != kInvalidAttributes;
}

// Only kAttrReadOnly is looked at. Read-only clears all three write bits (0644 becomes 0444),
// while writable adds only the owner's (0444 becomes 0644).
bool SetAttributes(const char* name, const WideChar* wide, uint32_t attributes) {
  HostPath host(name, wide);
  struct stat st;
  if (!host.ok || stat(host.text, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly)
    mode &= static_cast<mode_t>(~0222);
  else
    mode |= S_IWUSR;
  // chmod is skipped when the mode would not change.
  return mode == (st.st_mode & 07777) || chmod(host.text, mode) == 0;
}

bool DeleteOneFile(const char* name, const WideChar* wide) {
  HostPath host(name, wide);
  // unlink fails on folders.
  return host.ok && unlink(host.text) == 0;
}

void SetDirectoryTimes(const char* name, const FileStamp* modified, const FileStamp* /*created*/,
                       const FileStamp* accessed, const WideChar* wide) {
  HostPath host(name, wide);
  if (!host.ok) return;
  // Index 0 is the access time and index 1 the modification time, as utimensat expects. UTIME_OMIT
  // leaves a time unchanged, and tv_sec is ignored with it.
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = 0;
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  const FileStamp* stamps[2] = {accessed, modified};
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    if (stamps[i] == nullptr || !stamps[i]->IsSet()) continue;
    FileTime ft = stamps[i]->ToFileTime();
    // A stamp that converts to FileTime 0 is left out, like a missing one.
    if (ft == 0) continue;
    uint32_t nanoseconds = 0;
    times[i].tv_sec = static_cast<time_t>(UnixFromFileTime(ft, &nanoseconds));
    times[i].tv_nsec = static_cast<long>(nanoseconds);
    any = true;
  }
  // Nothing is called when neither time is given; flags 0 follow symbolic links, and failure is
  // not reported.
  if (any) utimensat(AT_FDCWD, host.text, times, 0);
}

bool FullPathOf(const char* source, char* out, size_t outSize) {
  // Lexical: the current folder joined with the source, "." and ".." resolved, like the
  // Windows call (which does not look at the disk either).
  char joined[kHostPathCapacity];
  char host[kHostPathCapacity];
  bool ok = ToHostPath(source, nullptr, host, sizeof host);
  // A relative source is joined to getcwd's result with one slash; an absolute one is taken as it
  // is.
  if (ok && host[0] != '/') {
    ok = getcwd(joined, sizeof joined) != nullptr && StrAppend(joined, sizeof joined, "/") &&
         StrAppend(joined, sizeof joined, host);
  } else if (ok) {
    ok = StrCopy(joined, sizeof joined, host) != nullptr;
  }
  if (ok) {
    // Resolve components into host (reused as the output under construction).
    size_t len = 0;
    const char* p = joined;
    while (*p != 0) {
      while (*p == '/') ++p;
      const char* end = p;
      while (*end != 0 && *end != '/') ++end;
      size_t n = static_cast<size_t>(end - p);
      // Only trailing slashes leave an empty component.
      if (n == 0) break;
      if (n == 1 && p[0] == '.') {
        // stays
      } else if (n == 2 && p[0] == '.' && p[1] == '.') {
        while (len > 0 && host[len - 1] != '/') --len;
        if (len > 0) --len;
      } else {
        // Leaves room for the terminator written after the loop.
        if (len + 1 + n >= sizeof host) {
          ok = false;
          break;
        }
        host[len++] = '/';
        std::memcpy(host + len, p, n);
        len += n;
      }
      p = end;
    }
    if (ok) {
      // An empty result, such as "/.." or "/", becomes the root "/".
      if (len == 0) host[len++] = '/';
      host[len] = 0;
      // A trailing separator of the source stays, as on Windows.
      size_t jl = StrLen(joined);
      // Example: "dir/" with the folder "/home" gives "/home/dir/".
      if (len > 1 && jl > 0 && joined[jl - 1] == '/') ok = StrAppend(host, sizeof host, "/");
    }
  }
  if (ok && StrCopy(out, outSize, host) != nullptr) return true;
  // On failure out holds the source as given, or is emptied if it does not fit there. The check on
  // out != source avoids copying a buffer onto itself.
  if (out != source && StrCopy(out, outSize, source) == nullptr && outSize > 0) out[0] = 0;
  return false;
}
