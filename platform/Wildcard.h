// Wildcard masks and the name lists that decide which archive entries are extracted.
// All comparisons ignore case.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

// "*" and "?" over one name. Special dot rules: "*.*" matches every name, "*." matches names
// without an extension, a mask dot facing the end of the name is skipped ("abc.*" and "abc."
// match "abc"), and "*.ext" against a name with one dot compares the two extensions only.
bool WildcardMatch(const char* mask, const char* name);

// The extraction mode: a mask that is a path prefix of the name selects everything below it
// ("docs" matches "docs\a.txt"); a mask with a wildcard only in its final component matches
// names in that folder and below; names whose final component begins with "__kiv_" never
// match.
bool MaskMatches(const char* mask, const char* name);

// A list of narrow masks as the caller keeps it.
struct MaskList {
  const char* const* masks = nullptr;
  size_t count = 0;
};
// The three lists of the extraction options.
struct MaskLists {
  MaskList include;    // what to extract (the module: the one mask "*")
  MaskList exclude;    // never extract
  MaskList required;   // when non-empty, only names found here
};

// The name and each mask are stripped with StripUnsafePrefix before MaskMatches.
bool MatchInList(const char* name, const MaskList& list);
bool IsExcluded(const char* name, const MaskLists& lists);
// 1-based position of the first include mask that matches the (unstripped) entry name, 0 for
// none, for an excluded name, or for a name of kPathCapacity or more bytes (wide: units).
// *exact (optional) tells that mask and name are equal ignoring case.
int32_t FindMatchingMask(const char* name, const WideChar* wideName, const MaskLists& lists,
                         bool* exact);
