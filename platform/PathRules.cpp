/*
 * Splits paths into folder, name, extension and root, and checks or cleans archive names before
 * they are created. Narrow walks step with NextCharPos, so trail bytes are never taken for
 * separators or colons; wide walks step one unit. The narrow and wide StripUnsafePrefix forms
 * share one template, and the copying forms add a whole-or-nothing copy into the caller's buffer.
 */
#include "platform/PathRules.h"
#include <cstring>
#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/StringUtil.h"

namespace {

bool IsForbiddenChar(char c) {
  return c == '?' || c == '*' || c == '<' || c == '>' || c == '|' || c == '"';
}

// Double-byte aware step for narrow strings, plain step for wide ones.
const char* NextUnit(const char* p) { return NextCharPos(p); }
const WideChar* NextUnit(const WideChar* p) { return p + 1; }

// The safe remainder, shared by the narrow and the wide form (Ch is char or WideChar).
// Strings are NUL-terminated; every look-ahead stops at the NUL.
template <typename Ch>
const Ch* StripUnsafe(const Ch* name) {
  const Ch* start = name;
  // 1. After the last separator-dot-dot-separator group (every unit, not double-byte aware:
  //    a trail byte taken for a separator here can only strip more).
  for (const Ch* p = name; *p != 0; ++p) {
    // Short-circuiting stops each look-ahead at the NUL; "a\..\b" leaves start at "b".
    if (IsPathSeparator(p[0]) && p[1] == '.' && p[2] == '.' && IsPathSeparator(p[3]))
      start = p + 4;
  }
  // 2. Drive prefixes, shares and runs of separators and dots, until nothing changes.
  while (*start != 0) {
    const Ch* p = start;
    if (p[0] != 0 && p[1] == ':') p += 2;
    if (p[0] == '\\' && p[1] == '\\') {
      const Ch* server = p + 2;
      while (*server != 0 && *server != '\\') server = NextUnit(server);
      // Only a complete "\\server\share\" is skipped; for "\\srv\x" the run below strips just the
      // two backslashes, leaving "srv\x".
      if (*server == '\\') {
        const Ch* share = server + 1;
        while (*share != 0 && *share != '\\') share = NextUnit(share);
        if (*share == '\\') p = share + 1;
      }
    }
    const Ch* after = p;
    // Only up to the last separator of a run is skipped: "./.a" gives ".a", and "..x" stays whole.
    for (const Ch* q = p; *q == '.' || IsPathSeparator(*q); ++q)
      if (IsPathSeparator(*q)) after = q + 1;
    p = after;
    if (p == start) break;
    start = p;
  }
  // 3. A lone ".." names the destination's parent.
  if (start[0] == '.' && start[1] == '.' && start[2] == 0) start += 2;
  return start;
}

template <typename Ch>
bool CopyRemainder(const Ch* rest, Ch* out, size_t outSize) {
  size_t len = 0;
  while (rest[len] != 0) ++len;
  if (len >= outSize) {
    if (outSize > 0) out[0] = 0;
    return false;
  }
  // memmove, because out may be the name's own buffer.
  std::memmove(out, rest, (len + 1) * sizeof(Ch));
  return true;
}

}  // namespace

const char* NameOfPath(const char* path) {
  const char* afterSep = nullptr;
  for (const char* p = path; *p != 0; p = NextCharPos(p))
    if (IsPathSeparator(*p)) afterSep = p + 1;
  if (afterSep != nullptr) return afterSep;
  // When the first byte is a lead byte, the colon is its trail byte and not a drive colon.
  if (path[0] != 0 && path[1] == ':' && !(IsDbcsActive() && IsLeadByte(path[0]))) return path + 2;
  return path;
}

const WideChar* NameOfPath(const WideChar* path) {
  const WideChar* end = path + WideLen(path);
  for (const WideChar* p = end; p > path;) {
    --p;
    if (IsPathSeparator(*p)) return p + 1;
  }
  if (path[0] != 0 && path[1] == u':') return path + 2;
  return path;
}

const char* LastCharOf(const char* s) {
  const char* last = s;
  for (const char* p = s; *p != 0; p = NextCharPos(p)) last = p;
  return last;
}

bool CopyFolderPart(const char* path, char* out, size_t outSize) {
  size_t len = static_cast<size_t>(NameOfPath(path) - path);
  if (len >= outSize) {
    if (outSize > 0) out[0] = 0;
    return false;
  }
  std::memmove(out, path, len);
  out[len] = 0;
  return true;
}

void TruncateToFolder(char* path) {
  char* q = NameOfPath(path);
  ptrdiff_t at = q - path;
  // Below index 2 the name follows the start or a root backslash, and a drive path keeps "C:\" or
  // "C:" up to index 3; otherwise the separator before the name is cut, so "a\b\c" (at 4) gives
  // "a\b".
  if (at < 2)
    *q = 0;
  else if (path[1] == ':' && at < 4)
    *q = 0;
  else
    q[-1] = 0;
}

// The search is limited to the final component, so "dir.x\name" has no extension.
const char* ExtensionOf(const char* name) { return FindLastCharDbcs(NameOfPath(name), '.'); }

bool HasExtension(const char* name, const char* ext) {
  const char* dot = ExtensionOf(name);
  return dot != nullptr && CompareNoCase(dot + 1, ext) == 0;
}

bool HasWildcards(const char* name, const WideChar* wide) {
  if (wide != nullptr && wide[0] != 0) return WideFindAny(wide, u"*?") != nullptr;
  return StrFindAny(name, "*?") != nullptr;
}

bool IsDriveLetterPath(const char* path) {
  if (path[0] == 0) return false;
  char c = UpperOemChar(path[0]);
  return c >= 'A' && c <= 'Z' && path[1] == ':';
}

bool IsContainedRelativePath(const char* path) {
  if (path[0] == '\0' || IsPathSeparator(path[0])) return false;
  const char* component = path;
  for (const char* p = path;; p = NextCharPos(p)) {
    if (*p == ':') return false;
    if (*p != '\0' && !IsPathSeparator(*p)) continue;
    int dots = 0;
    bool onlyDots = true;
    // Spaces are skipped in the count, so ". ." and ".. " are refused like "..", while an empty
    // component passes.
    for (const char* c = component; c < p; ++c) {
      if (*c == '.') {
        ++dots;
      } else if (*c != ' ') {
        onlyDots = false;
      }
    }
    if (onlyDots && dots >= 2) return false;
    if (*p == '\0') return true;
    component = p + 1;
  }
}

bool RootOfPath(const char* path, char* out, size_t outSize) {
  if (outSize > 0) out[0] = 0;
  if (IsDriveLetterPath(path)) {
    if (outSize < 4) return false;
    out[0] = path[0];
    out[1] = ':';
    out[2] = '\\';
    out[3] = 0;
    return true;
  }
  if (path[0] != '\\' || path[1] != '\\') return true;  // no root: empty
  const char* server = FindCharDbcs(path + 2, '\\');
  // "\\srv" with no further backslash gives an empty root and true; "\\srv\share" with no trailing
  // backslash gives the whole path.
  if (server == nullptr) return true;
  const char* share = FindCharDbcs(server + 1, '\\');
  size_t len = share != nullptr ? static_cast<size_t>(share + 1 - path) : StrLen(path);
  if (len >= outSize) return false;
  std::memcpy(out, path, len);
  out[len] = 0;
  return true;
}

const char* VolumeNumberEnd(const char* name) {
  size_t len = StrLen(name);
  if (len == 0) return name;
  // p is the last digit, or the name's start when there is none; q is the first non-digit before
  // that run of digits.
  const char* p = name + len - 1;
  while (p > name && !IsDigitChar(static_cast<unsigned char>(*p))) --p;
  const char* q = p;
  while (q > name && IsDigitChar(static_cast<unsigned char>(*q))) --q;
  const char* firstDot = FindCharDbcs(NameOfPath(name), '.');
  // Going back from q to a dot, an earlier digit is returned instead, but only when the final
  // component has a dot before it: "a.b5c2.rar" gives the "5", and "arc.part01.rar" gives the "1".
  for (; q > name && *q != '.'; --q) {
    if (IsDigitChar(static_cast<unsigned char>(*q))) {
      if (firstDot != nullptr && firstDot < q) return q;
      break;
    }
  }
  return p;
}

const char* StripUnsafePrefix(const char* name) { return StripUnsafe(name); }
const WideChar* StripUnsafePrefix(const WideChar* name) { return StripUnsafe(name); }

bool StripUnsafePrefix(const char* name, char* out, size_t outSize) {
  return CopyRemainder(StripUnsafe(name), out, outSize);
}

bool StripUnsafePrefix(const WideChar* name, WideChar* out, size_t outUnits) {
  return CopyRemainder(StripUnsafe(name), out, outUnits);
}

bool IsSafeFileName(const char* name) {
  if (name[0] == 0) return false;
  for (const char* p = name; *p != 0; p = NextCharPos(p)) {
    if (static_cast<unsigned char>(*p) < 0x20) return false;
    if (*p == ':' && p - name >= 2) return false;
  }
  // This check goes byte by byte, trail bytes included.
  for (const char* p = name; *p != 0; ++p)
    if (IsForbiddenChar(*p)) return false;
  return true;
}

void SanitizeFileName(char* name, bool strict) {
  for (char* p = name; *p != 0; p = NextCharPos(p)) {
    char c = *p;
    bool replace;
    // A colon at index 2 or later is replaced in both modes; at index 0 or 1, as in "C:x", it
    // stays.
    if (c == ':')
      replace = p - name >= 2;
    else if (strict)
      replace = IsForbiddenChar(c) || static_cast<unsigned char>(c) < 0x20;
    else
      replace = c == '?' || c == '*';
    if (replace) *p = '_';
  }
}

char* SlashesToBackslashes(char* src, char* out, size_t outSize) {
  char* target = src;
  if (out != nullptr && out != src) {
    // On failure the source is left unchanged and out is empty.
    if (StrCopy(out, outSize, src) == nullptr) return out;  // too long: out is empty
    target = out;
  }
  for (char* p = target; *p != 0; p = NextCharPos(p))
    if (*p == '/') *p = '\\';
  return target;
}
