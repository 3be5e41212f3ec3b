/*
 * Maps a script keyword to its ScriptKeyword by a linear, case-insensitive search of one name
 * table indexed by the enum.
 */
#include "app/ScriptKeywords.h"

#include "platform/StringUtil.h"

namespace {

// Each name sits at its enumerator's value, so this order must match the enum's order.
constexpr const char* kKeywordNames[KeywordCount] = {
    "Delete",   "Text",     "Title",   "Path",     "Silent",   "Overwrite", "Setup",
    "TempMode", "License",  "Presetup", "ExtSign", "Shortcut", "SavePath",
};

}  // namespace

const char* ScriptKeywordName(ScriptKeyword keyword) {
  return keyword >= 0 && keyword < KeywordCount ? kKeywordNames[keyword] : "";
}

ScriptKeyword FindScriptKeyword(const char* keyword) {
  for (int k = 0; k < KeywordCount; ++k) {
    if (CompareTextNoCase(keyword, kKeywordNames[k]) == 0) return static_cast<ScriptKeyword>(k);
  }
  return KeywordNone;
}
