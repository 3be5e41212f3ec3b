// The extended path form for long paths on the NT family (ExtendedPath.h).
#include "platform/win32/ExtendedPath.h"

#include <windows.h>

#include <cstring>
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/win32/Win32Basics.h"

namespace {

constexpr WideChar kDrivePrefix[] = u"\\\\?\\";
constexpr size_t kDrivePrefixUnits = sizeof kDrivePrefix / sizeof kDrivePrefix[0] - 1;
constexpr WideChar kSharePrefix[] = u"\\\\?\\UNC\\";
constexpr size_t kSharePrefixUnits = sizeof kSharePrefix / sizeof kSharePrefix[0] - 1;
// The lengths count UTF-16 units without the terminator.
static_assert(kDrivePrefixUnits == 4 && kSharePrefixUnits == 8, "the prefixes' lengths");

// "\\?\..." (already extended) or "\\.\..." (a device): handed on as they are.
bool IsRawPath(const WideChar* path) {
  // Stops at a terminator, since each test fails on a zero unit before the next index is read.
  return path[0] == u'\\' && path[1] == u'\\' && (path[2] == u'?' || path[2] == u'.') &&
         path[3] == u'\\';
}

}  // namespace

bool ExtendedPathOf(const char* name, const WideChar* wide, WideChar* out) {
  // Returns false, leaving the classic form, for non-NT systems, empty names, raw paths, failing
  // or oversized full paths, and paths shorter than kClassicPathLimit.
  if (!IsNtFamily()) return false;
  WideChar converted[kPathCapacity];
  const WideChar* source = wide;
  if (source == nullptr || source[0] == 0) {
    if (name == nullptr || name[0] == 0 || !ToWide(name, converted, kPathCapacity)) return false;
    source = converted;
  }
  if (IsRawPath(source)) return false;
  // The full path goes after the longer prefix, so that either prefix fits before it.
  WideChar* full = out + kSharePrefixUnits;
  const DWORD room = static_cast<DWORD>(kExtendedPathCapacity - kSharePrefixUnits);
  const DWORD length = GetFullPathNameW(reinterpret_cast<LPCWSTR>(source), room,
                                        reinterpret_cast<LPWSTR>(full), nullptr);
  if (length == 0 || length >= room || length < kClassicPathLimit || IsRawPath(full)) {
    return false;
  }
  if (full[0] == u'\\' && full[1] == u'\\') {
    // A share: "\\server\share\..." becomes "\\?\UNC\server\share\...".
    std::memcpy(out, kSharePrefix, kSharePrefixUnits * sizeof(WideChar));
    // The length - 2 units after the leading "\\", plus the terminator, make length - 1 units.
    // Example: "\\srv\s\x" becomes "\\?\UNC\srv\s\x".
    std::memmove(out + kSharePrefixUnits, full + 2, (length - 1) * sizeof(WideChar));
  } else {
    std::memmove(out + kDrivePrefixUnits, full, (length + 1) * sizeof(WideChar));
    std::memcpy(out, kDrivePrefix, kDrivePrefixUnits * sizeof(WideChar));
  }
  return true;
}

const WideChar* SystemWideName(const char* name, const WideChar* wide,
                               WideChar (&buffer)[kExtendedPathCapacity]) {
  if (ExtendedPathOf(name, wide, buffer)) return buffer;
  // Null tells the caller to use the narrow name instead.
  return UseWideName(wide) ? wide : nullptr;
}
