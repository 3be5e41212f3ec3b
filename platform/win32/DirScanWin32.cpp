// Directory scanning on Windows: FindFirstFileW/FindNextFileW on the NT family (the wide mask,
// or the narrow one converted), FindFirstFileA/FindNextFileA otherwise. The full name is the
// mask with its final component replaced by the found name, built in the form searched and
// converted to the other; an entry whose full name does not fit is passed over. A mask too long
// for the classic calls is searched in its extended form (ExtendedPath.h); the names found are
// still built on the mask as given.
#include <windows.h>

#include <cstring>

#include "platform/CodePage.h"
#include "platform/DirScanNative.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "platform/win32/ExtendedPath.h"

namespace {

bool IsNtFamily() {
  static const bool nt = (GetVersion() & 0x80000000u) == 0;
  return nt;
}

FileTime FromFiletime(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

struct Search {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool wide = false;
  WideChar wideFolder[kPathCapacity] = {};  // the mask's folder part, separator included
  char folder[kPathCapacity] = {};
};

template <typename Found>
void FillCommon(const Found& fd, FoundFile& out) {
  out.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  out.attributes = fd.dwFileAttributes;
  out.rawCreated = FromFiletime(fd.ftCreationTime);
  out.rawAccessed = FromFiletime(fd.ftLastAccessTime);
  out.rawModified = FromFiletime(fd.ftLastWriteTime);
}

bool DescribeWide(const Search& s, const WIN32_FIND_DATAW& fd, FoundFile& out) {
  const auto* found = reinterpret_cast<const WideChar*>(fd.cFileName);
  const size_t folderLen = WideLen(s.wideFolder);
  const size_t foundLen = WideLen(found);
  if (folderLen + foundLen >= kPathCapacity) return false;
  memcpy(out.wideName, s.wideFolder, folderLen * sizeof(WideChar));
  memcpy(out.wideName + folderLen, found, (foundLen + 1) * sizeof(WideChar));
  if (!ToNarrow(out.wideName, out.name, kPathCapacity)) return false;
  // The short name's array need not be terminated: convert a terminated copy.
  constexpr size_t kShortUnits = sizeof fd.cAlternateFileName / sizeof fd.cAlternateFileName[0];
  WideChar shortWide[kShortUnits + 1];
  size_t shortLen = 0;
  while (shortLen < kShortUnits && fd.cAlternateFileName[shortLen] != 0) {
    shortWide[shortLen] = static_cast<WideChar>(fd.cAlternateFileName[shortLen]);
    ++shortLen;
  }
  shortWide[shortLen] = 0;
  if (!ToNarrow(shortWide, out.shortName, kPathCapacity)) out.shortName[0] = 0;
  FillCommon(fd, out);
  return true;
}

bool DescribeNarrow(const Search& s, const WIN32_FIND_DATAA& fd, FoundFile& out) {
  const size_t folderLen = strlen(s.folder);
  const size_t foundLen = strlen(fd.cFileName);
  if (folderLen + foundLen >= kPathCapacity) return false;
  memcpy(out.name, s.folder, folderLen);
  memcpy(out.name + folderLen, fd.cFileName, foundLen + 1);
  if (!ToWide(out.name, out.wideName, kPathCapacity)) out.wideName[0] = 0;
  // The 14-byte short name need not be terminated.
  const size_t shortLen = strnlen(fd.cAlternateFileName, sizeof fd.cAlternateFileName);
  memcpy(out.shortName, fd.cAlternateFileName, shortLen);
  out.shortName[shortLen] = 0;
  FillCommon(fd, out);
  return true;
}

// Fills out from the current find data, moving on past entries that do not fit.
bool Current(Search* s, void* data, FoundFile& out) {
  for (;;) {
    bool ok;
    if (s->wide) {
      ok = DescribeWide(*s, *static_cast<WIN32_FIND_DATAW*>(data), out);
    } else {
      ok = DescribeNarrow(*s, *static_cast<WIN32_FIND_DATAA*>(data), out);
    }
    if (ok) return true;
    out = FoundFile();
    BOOL more = s->wide ? FindNextFileW(s->handle, static_cast<WIN32_FIND_DATAW*>(data))
                        : FindNextFileA(s->handle, static_cast<WIN32_FIND_DATAA*>(data));
    if (!more) return false;
  }
}

}  // namespace

void* NativeFindFirst(const char* mask, const WideChar* wideMask, FoundFile& out) {
  auto* s = new Search;
  WideChar wideBuf[kPathCapacity];
  char narrowBuf[kPathCapacity];
  const WideChar* wm = nullptr;
  const char* nm = nullptr;
  if (IsNtFamily()) {
    s->wide = true;
    if (wideMask != nullptr && wideMask[0] != 0) {
      wm = wideMask;
    } else if (mask != nullptr && mask[0] != 0 && ToWide(mask, wideBuf, kPathCapacity)) {
      wm = wideBuf;
    }
  } else {
    if (mask != nullptr && mask[0] != 0) {
      nm = mask;
    } else if (wideMask != nullptr && wideMask[0] != 0 &&
               ToNarrow(wideMask, narrowBuf, kPathCapacity)) {
      nm = narrowBuf;
    }
  }
  if (wm == nullptr && nm == nullptr) {
    delete s;
    return nullptr;
  }
  WIN32_FIND_DATAW wfd;
  WIN32_FIND_DATAA afd;
  bool found = false;
  if (s->wide) {
    const size_t folderLen = static_cast<size_t>(NameOfPath(wm) - wm);
    if (folderLen < kPathCapacity) {
      memcpy(s->wideFolder, wm, folderLen * sizeof(WideChar));
      s->wideFolder[folderLen] = 0;
      WideChar extended[kExtendedPathCapacity];
      const WideChar* searched = ExtendedPathOf(nullptr, wm, extended) ? extended : wm;
      s->handle = FindFirstFileW(reinterpret_cast<LPCWSTR>(searched), &wfd);
      found = s->handle != INVALID_HANDLE_VALUE && Current(s, &wfd, out);
    }
  } else {
    const size_t folderLen = static_cast<size_t>(NameOfPath(nm) - nm);
    if (folderLen < kPathCapacity) {
      memcpy(s->folder, nm, folderLen);
      s->folder[folderLen] = 0;
      s->handle = FindFirstFileA(nm, &afd);
      found = s->handle != INVALID_HANDLE_VALUE && Current(s, &afd, out);
    }
  }
  if (!found) {
    NativeFindClose(s);
    return nullptr;
  }
  return s;
}

bool NativeFindNext(void* search, FoundFile& out) {
  auto* s = static_cast<Search*>(search);
  if (s->handle == INVALID_HANDLE_VALUE) return false;
  if (s->wide) {
    WIN32_FIND_DATAW wfd;
    return FindNextFileW(s->handle, &wfd) && Current(s, &wfd, out);
  }
  WIN32_FIND_DATAA afd;
  return FindNextFileA(s->handle, &afd) && Current(s, &afd, out);
}

void NativeFindClose(void* search) {
  auto* s = static_cast<Search*>(search);
  if (s->handle != INVALID_HANDLE_VALUE) FindClose(s->handle);
  delete s;
}
