#include "platform/Wildcard.h"
#include "platform/Dbcs.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

namespace {

// Masks with many asterisks make the matcher try many name positions for each of them. The
// budget bounds the work for any mask; real masks use a tiny part of it, and a mask that
// exhausts it does not match.
constexpr long kMatchBudget = 1L << 22;
// Each asterisk that is not the last one nests one call; the depth is bounded the same way.
constexpr int kMaxDepth = 4096;

bool HasWildcardChars(const char* s) { return StrFindAny(s, "*?") != nullptr; }

bool MatchFrom(const char* mask, const char* name, long& budget, int depth) {
  if (depth > kMaxDepth) return false;
  for (;;) {
    if (--budget < 0) return false;
    char m = UpperAnsiChar(*mask);
    if (m == 0) return *name == 0;
    if (m == '?') {
      if (*name == 0) return false;
      ++mask;
      ++name;
      continue;
    }
    if (m == '*') {
      if (mask[1] == 0) return true;
      if (mask[1] == '.') {
        if (mask[2] == '*' && mask[3] == 0) return true;  // "*.*"
        if (mask[2] == 0) {                                // "*.": no extension
          const char* dot = FindCharDbcs(name, '.');
          return dot == nullptr || dot[1] == 0;
        }
        const char* dot = FindCharDbcs(name, '.');
        if (dot != nullptr) {
          name = dot;
          // One extension in the name and a plain one in the mask: compare the two; final.
          if (!HasWildcardChars(mask + 1) && FindCharDbcs(dot + 1, '.') == nullptr)
            return CompareNoCase(mask + 2, dot + 1) == 0;
        }
      }
      ++mask;
      for (; *name != 0; ++name) {
        if (MatchFrom(mask, name, budget, depth + 1)) return true;
        if (budget < 0) return false;
      }
      return false;
    }
    if (m == '.' && *name == 0) {  // "abc." and "abc.*" match "abc"
      ++mask;
      continue;
    }
    if (m != UpperAnsiChar(*name)) return false;
    ++mask;
    ++name;
  }
}

}  // namespace

bool WildcardMatch(const char* mask, const char* name) {
  long budget = kMatchBudget;
  return MatchFrom(mask, name, budget, 0);
}

bool MaskMatches(const char* mask, const char* name) {
  size_t maskLen = StrLen(mask);
  size_t nameLen = StrLen(name);
  // 1. The mask is a path prefix of the name.
  if (nameLen >= maskLen && CompareNoCaseN(name, mask, maskLen) == 0 &&
      (name[maskLen] == 0 || IsPathSeparator(name[maskLen])))
    return true;
  // 2. Folder parts and final components (spans; no copies).
  const char* maskFinal = NameOfPath(mask);
  const char* nameFinal = NameOfPath(name);
  size_t maskFolderLen = static_cast<size_t>(maskFinal - mask);
  size_t nameFolderLen = static_cast<size_t>(nameFinal - name);
  if (CompareNoCaseSpans(mask, maskLen, name, nameFolderLen) == 0) return true;
  // 3. A wildcard in the folder part: the whole mask against the whole name.
  bool folderWild = false;
  for (size_t i = 0; i < maskFolderLen; ++i)
    if (mask[i] == '*' || mask[i] == '?') folderWild = true;
  if (folderWild) return WildcardMatch(mask, name);
  if (HasWildcardChars(maskFinal)) {
    // 4. The mask's folder must begin the name's folder.
    if (maskFolderLen > 0 &&
        (nameFolderLen < maskFolderLen ||
         CompareNoCaseSpans(mask, maskFolderLen, name, maskFolderLen) != 0))
      return false;
  } else if (CompareNoCaseSpans(mask, maskFolderLen, name, nameFolderLen) != 0) {
    // 5. Without wildcards the folders must be equal.
    return false;
  }
  // 6. The archive's own service names are never selected.
  if (CompareNoCaseN(nameFinal, "__kiv_", 6) == 0) return false;
  // 7. The final components.
  return WildcardMatch(maskFinal, nameFinal);
}

bool MatchInList(const char* name, const MaskList& list) {
  const char* stripped = StripUnsafePrefix(name);
  for (size_t i = 0; i < list.count; ++i)
    if (MaskMatches(StripUnsafePrefix(list.masks[i]), stripped)) return true;
  return false;
}

bool IsExcluded(const char* name, const MaskLists& lists) {
  if (MatchInList(name, lists.exclude)) return true;
  return lists.required.count > 0 && !MatchInList(name, lists.required);
}

int32_t FindMatchingMask(const char* name, const WideChar* wideName, const MaskLists& lists,
                         bool* exact) {
  if (exact != nullptr) *exact = false;
  if (StrLen(name) >= kPathCapacity) return 0;
  if (wideName != nullptr && WideLen(wideName) >= kPathCapacity) return 0;
  if (IsExcluded(name, lists)) return 0;
  for (size_t i = 0; i < lists.include.count; ++i) {
    const char* mask = lists.include.masks[i];
    if (MaskMatches(mask, name)) {
      if (exact != nullptr) *exact = CompareNoCase(mask, name) == 0;
      return static_cast<int32_t>(i + 1);
    }
  }
  return 0;
}
