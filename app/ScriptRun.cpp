/*
 * RunScriptPass reads the script line by line, looks up each keyword and acts only on the commands
 * of the given pass. Helpers here change SfxState directly, while windows, programs, shortcuts and
 * deletions go through ScriptActions. IntroText holds state.introText by reference, so growing it
 * reallocates the state's own buffer.
 */
#include "app/ScriptRun.h"

#include <cstring>

#include "app/ScriptKeywords.h"
#include "app/ScriptLines.h"
#include "app/SfxState.h"
#include "platform/Dbcs.h"
#include "platform/Memory.h"
#include "platform/StringUtil.h"
#include "run/ErrorReport.h"

namespace {

// Room the intro text always keeps beyond its contents: the next "<br>" and the NUL.
constexpr char kIntroSeparator[] = "<br>";
// sizeof counts the NUL, so this is the four separator characters plus one.
constexpr size_t kIntroRoom = sizeof kIntroSeparator;

// The intro text while a pass adds to it. Its capacity grows by half at least, so that many
// Text lines cost linear time; it always has kIntroRoom bytes beyond the text.
struct IntroText {
  // A reference to the state's pointer, so a reallocation is seen there with no copy back.
  char*& text;
  size_t length;
  size_t capacity;

  // An existing text is taken to have exactly kIntroRoom spare bytes, so any Append that adds
  // characters reallocates it first.
  explicit IntroText(char*& owned)
      : text(owned), length(owned ? std::strlen(owned) : 0), capacity(length + kIntroRoom) {}

  void Append(const char* piece) {
    const size_t pieceLength = std::strlen(piece);
    const size_t separator = length > 0 ? sizeof kIntroSeparator - 1 : 0;
    const size_t needed = length + separator + pieceLength + kIntroRoom;
    if (text == nullptr || needed > capacity) {
      // Example: capacity 105 and needed 120 give 157. A fresh buffer gets exactly what is needed.
      size_t grown = text == nullptr ? needed : capacity + capacity / 2;
      if (grown < needed) grown = needed;
      char* bigger = static_cast<char*>(MemRealloc(text, grown));
      if (bigger == nullptr) OutOfMemory();
      if (text == nullptr) bigger[0] = '\0';
      text = bigger;
      capacity = grown;
    }
    // The separator goes only between pieces: "A" then "B" gives "A<br>B".
    std::memcpy(text + length, kIntroSeparator, separator);
    length += separator;
    std::memcpy(text + length, piece, pieceLength + 1);
    length += pieceLength;
  }
};

void ApplySilent(SfxState& state, const char* value) {
  if (state.silentMode == SilentAtOnce) return;  // neither the switch nor Silent=1 is undone
  // Only the first character counts: "Silent=2" gives mode 2, while an empty or non-digit value
  // gives SilentNoDestination.
  state.silentMode = IsDigitChar(value[0]) ? value[0] - '0' : SilentNoDestination;
}

void ApplyOverwrite(RunState& run, const char* value) {
  // Only the first character decides. An empty value acts like '1', and any other character leaves
  // both flags as they were.
  switch (value[0]) {
    case '\0':
    case '1':
      run.overwriteAll = 1;
      run.skipExisting = 0;
      break;
    case '0':
      run.overwriteAll = 0;
      run.skipExisting = 0;
      break;
    case '2':
      run.overwriteAll = 0;
      run.skipExisting = 1;
      break;
    default:
      break;
  }
}

// dst must have room for n bytes plus the NUL.
void CopyText(char* dst, const char* src, size_t n) {
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

// The question of "TempMode=question,title" or "TempMode=question@title": the '@' form only
// for a value without any comma and with a title after the '@'.
void AskTempQuestion(SfxState& state, ScriptActions& actions, HWND__* window, const char* value,
                     ScriptFields& fields) {
  char* question = fields.field[0];
  char* title = fields.field[1];
  // Example: "Continue?@Setup" gives question "Continue?" and title "Setup". Both "Q@" and "a,b@c"
  // are split at their commas instead.
  const char* at = FindCharDbcs(value, '@');
  bool split = false;
  if (at != nullptr && StrFind(value, ',') == nullptr && at[1] != '\0') {
    CopyText(question, value, static_cast<size_t>(at - value));
    CopyText(title, at + 1, std::strlen(at + 1));
    split = true;
  }
  if (!split) SplitScriptFields(value, fields);
  ExpandBackslashEscapes(question);
  // The limit applies to the text after the escapes are expanded.
  if (std::strlen(question) > kTempQuestionLimit) question[kTempQuestionLimit] = '\0';
  if (actions.AskTempQuestion(window, question, title)) return;
  state.tempQuestionDeclined = true;
  state.run.stopState = StopCancelled;
  actions.EndDialog(window, 1);
}

}  // namespace

void SplitScriptFields(const char* value, ScriptFields& fields) {
  const char* p = value;
  // Each call goes on from where the previous field ended. Once the value is used up, the null
  // position leaves every remaining field empty.
  for (auto& field : fields.field) p = NextScriptField(p, field, sizeof field);
}

void RunScriptPass(SfxState& state, ScriptActions& actions, HWND__* window, const char* script,
                   ScriptPass pass) {
  // Returns before IntroText exists, so state.introText is not touched.
  if (script == nullptr || *script == '\0') return;
  char keyword[kScriptLineCapacity];
  char value[kScriptLineCapacity];
  ScriptFields fields;
  IntroText intro(state.introText);
  bool cut = false;
  bool hadEquals = false;
  // Block lines are read again as ordinary lines: the position moves one line at a time.
  const char* p = script;
  // keyword and value have the same capacity, as NextScriptLine requires.
  while ((p = NextScriptLine(p, keyword, value, sizeof keyword, cut, hadEquals)) != nullptr) {
    switch (FindScriptKeyword(keyword)) {
      case KeywordDelete:
        if (pass == PassDelete) actions.DeleteMatching(value);
        break;
      case KeywordText:
        if (pass != PassIntro) break;
        if (hadEquals) {
          intro.Append(value);
        } else {
          char* block = ReadScriptBlock(p);
          intro.Append(block);
          // The block was copied into the intro text, so its heap copy is freed at once.
          MemFree(block);
        }
        break;
      case KeywordTitle:
        if (pass == PassIntro) actions.SetTitle(window, value);
        break;
      case KeywordPath:
        if (pass == PassIntro) actions.ApplyPath(window, value);
        break;
      case KeywordSilent:
        ApplySilent(state, value);
        break;
      case KeywordOverwrite:
        ApplyOverwrite(state.run, value);
        break;
      case KeywordSetup:
        if (pass == PassSetup) actions.RunProgram(value, false);
        break;
      case KeywordTempMode:
        if (pass == PassPrescan) {
          state.tempMode = true;
          // TempMode makes the run silent, without a destination, unless a silent mode is already
          // set.
          if (state.silentMode == SilentNone) state.silentMode = SilentNoDestination;
        } else if (pass == PassTempMode) {
          actions.ChooseTempFolder(window);
          // The question is not asked when the silent switch came from the command line.
          if (value[0] != '\0' && !state.silentFromCommandLine) {
            AskTempQuestion(state, actions, window, value, fields);
          }
        }
        break;
      case KeywordLicense:
        if (pass != PassLicense) break;
        if (value[0] != '\0') actions.SetLicenseCaption(window, value);
        // A later License line replaces the block of an earlier one.
        MemFree(state.licenseText);
        state.licenseText = ReadScriptBlock(p);
        break;
      case KeywordPresetup:
        if (pass == PassPresetup) actions.RunProgram(value, true);
        break;
      case KeywordShortcut:
        if (pass != PassShortcut) break;
        SplitScriptFields(value, fields);
        actions.MakeShortcut(fields);
        break;
      case KeywordSavePath:
        if (pass == PassPrescan) state.savePath = true;
        break;
      // ExtSign is recognised as a command but does nothing in any pass.
      case KeywordExtSign:
      case KeywordNone:
      default:
        break;
    }
  }
}
