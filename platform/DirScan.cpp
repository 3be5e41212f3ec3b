// DirScan and FindOne: the mask bookkeeping and the fields made from what the backend found.
#include "platform/DirScan.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/DirScanNative.h"
#include "platform/FileSystem.h"
#include "platform/StringUtil.h"

namespace {

// Stamps, DOS time and the directory flag from what the backend filled in; the wide name is
// dropped when the narrow one says the same.
void FinishFound(FoundFile& f) {
  f.modified.FromFileTime(f.rawModified);
  f.created.FromFileTime(f.rawCreated);
  f.accessed.FromFileTime(f.rawAccessed);
  f.dosTime = f.modified.ToDos();
  f.isDirectory = IsDirectoryAttr(f.attributes);
  if (IsPrintableAscii(f.wideName)) f.wideName[0] = 0;
}

// Looks at the wide name when there is one: in a double-byte code page a narrow trail byte
// may equal a backslash.
bool IsDotOrDotDot(const FoundFile& f) {
  if (f.wideName[0] != 0) {
    const WideChar* name = f.wideName;
    for (const WideChar* p = f.wideName; *p != 0; ++p) {
      if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
  }
  const char* name = f.name;
  for (const char* p = f.name; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool HasWildcard(const char* name, const WideChar* wideName) {
  if (wideName != nullptr && wideName[0] != 0) {
    for (; *wideName != 0; ++wideName) {
      if (*wideName == '*' || *wideName == '?') return true;
    }
    return false;
  }
  return name != nullptr && strpbrk(name, "*?") != nullptr;
}

}  // namespace

DirScan::DirScan() = default;

DirScan::~DirScan() { CloseSearch(); }

void DirScan::CloseSearch() {
  if (search != nullptr) NativeFindClose(search);
  search = nullptr;
}

void DirScan::SetMask(const char* newMask) {
  CloseSearch();
  first = true;
  mask[0] = 0;
  wideMask[0] = 0;
  if (newMask == nullptr) return;
  size_t n = strlen(newMask);
  if (n >= kPathCapacity) return;  // a mask that does not fit finds nothing
  memcpy(mask, newMask, n + 1);
  // The wide mask always follows the narrow one; a stale wide mask from an earlier call
  // would otherwise be searched instead.
  if (!ToWide(mask, wideMask, kPathCapacity)) wideMask[0] = 0;
}

void DirScan::SetWideMask(const WideChar* newMask) {
  CloseSearch();
  first = true;
  mask[0] = 0;
  wideMask[0] = 0;
  if (newMask == nullptr) return;
  size_t n = WideLen(newMask);
  if (n >= kPathCapacity) return;
  memcpy(wideMask, newMask, (n + 1) * sizeof(WideChar));
  if (!ToNarrow(wideMask, mask, kPathCapacity)) mask[0] = 0;
}

bool DirScan::Next(FoundFile& out) {
  if (mask[0] == 0 && wideMask[0] == 0) return false;
  for (;;) {
    out = FoundFile();
    if (first) {
      first = false;
      search = NativeFindFirst(mask, wideMask, out);
      if (search == nullptr) return false;
    } else {
      if (search == nullptr) return false;
      if (!NativeFindNext(search, out)) {
        CloseSearch();
        return false;
      }
    }
    if (!IsDotOrDotDot(out)) break;
  }
  FinishFound(out);
  return true;
}

bool FindOne(const char* name, const WideChar* wideName, FoundFile& out) {
  out = FoundFile();
  if (HasWildcard(name, wideName)) return false;
  if ((name == nullptr || name[0] == 0) && (wideName == nullptr || wideName[0] == 0)) {
    return false;
  }
  void* search = NativeFindFirst(name != nullptr ? name : "", wideName, out);
  if (search == nullptr) return false;
  NativeFindClose(search);
  FinishFound(out);
  return true;
}
