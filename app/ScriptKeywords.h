// The thirteen keywords of the module's script, in the order in which a line's keyword is
// compared with them (the first match wins).
#pragma once

enum ScriptKeyword {
  KeywordDelete,
  KeywordText,
  KeywordTitle,
  KeywordPath,
  KeywordSilent,
  KeywordOverwrite,
  KeywordSetup,
  KeywordTempMode,
  KeywordLicense,
  KeywordPresetup,
  KeywordExtSign,
  KeywordShortcut,
  KeywordSavePath,
  KeywordCount,
  KeywordNone = KeywordCount,  // not a command: the line is skipped
};

// The keyword's spelling, for KeywordDelete to KeywordSavePath.
const char* ScriptKeywordName(ScriptKeyword keyword);

// The command that keyword (the whole text before the '=') names, compared case-insensitively
// by the system's rules (CompareTextNoCase), or KeywordNone. Nothing is trimmed: " Path" and
// "Path " name no command.
ScriptKeyword FindScriptKeyword(const char* keyword);
