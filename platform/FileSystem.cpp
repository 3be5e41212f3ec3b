/*
 * Creates each folder along a backslash path, one prefix at a time, and then optionally the full
 * path. When the wide name is given and non-empty it drives the walk, and each prefix's narrow
 * form is converted from it. Otherwise the narrow name is walked double-byte aware. Prefix results
 * are ignored, and only the last CreateOneDirectory result is returned.
 */
#include "platform/FileSystem.h"
#include <cstring>
#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

int32_t CreateDirectoryChain(const char* name, const WideChar* wide, bool skipLast) {
  char narrowPrefix[kPathCapacity];
  WideChar widePrefix[kPathCapacity];
  bool endsInSeparator;
  if (wide != nullptr && wide[0] != 0) {
    // The wide name drives the walk; each narrow prefix is the ANSI form of the wide one
    // (used only where wide calls are not).
    size_t len = WideLen(wide);
    if (len >= kPathCapacity) return CreateDirFailed;
    // Starting at 1 keeps a leading backslash from giving an empty prefix, so "a\b\c" creates "a"
    // and then "a\b".
    for (size_t i = 1; i < len; ++i) {
      if (wide[i] != u'\\') continue;
      std::memcpy(widePrefix, wide, i * sizeof(WideChar));
      widePrefix[i] = 0;
      if (!ToNarrow(widePrefix, narrowPrefix, sizeof narrowPrefix)) narrowPrefix[0] = 0;
      CreateOneDirectory(narrowPrefix, widePrefix, 0);
    }
    endsInSeparator = IsPathSeparator(wide[len - 1]);
  } else {
    size_t len = StrLen(name);
    if (len >= kPathCapacity) return CreateDirFailed;
    if (len == 0) return CreateDirFailed;
    for (const char* p = NextCharPos(name); *p != 0; p = NextCharPos(p)) {
      if (*p != '\\') continue;
      size_t n = static_cast<size_t>(p - name);
      std::memcpy(narrowPrefix, name, n);
      narrowPrefix[n] = 0;
      CreateOneDirectory(narrowPrefix, nullptr, 0);
    }
    endsInSeparator = IsPathSeparator(*LastCharOf(name));
  }
  if (skipLast || endsInSeparator) return CreateDirOk;
  return CreateOneDirectory(name, wide, 0);
}
