// The script interpreter: which pass each command acts in, the settings it writes, the intro
// and licence texts, and the temporary-mode question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ScriptKeywords.h"
#include "tests/app/ScriptTestSupport.h"

namespace {

using script_test::FakeWindow;
using script_test::kRunOrder;
using script_test::RecordingActions;
using script_test::RunPass;
using script_test::ScriptState;
using Calls = std::vector<std::string>;

// ---- keywords ----

TEST(ScriptKeyword, MatchesWholeKeywordIgnoringCase) {
  // Walks every keyword by index up to KeywordCount and casts it back to the enum, so each keyword
  // in the enum is covered without listing it here.
  for (int k = 0; k < KeywordCount; ++k) {
    const ScriptKeyword keyword = static_cast<ScriptKeyword>(k);
    std::string lower = ScriptKeywordName(keyword), upper = lower;
    // Setting bit 0x20 lowers an ASCII letter and clearing it raises one, giving an all-lower and
    // an all-upper spelling of the same name; both must find the keyword.
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    for (char& c : upper) c = static_cast<char>(c & ~0x20);
    EXPECT_EQ(FindScriptKeyword(lower.c_str()), keyword) << lower;
    EXPECT_EQ(FindScriptKeyword(upper.c_str()), keyword) << upper;
    // A space on either side must fail, so the lookup compares the whole string with no trimming.
    EXPECT_EQ(FindScriptKeyword((lower + " ").c_str()), KeywordNone);
    EXPECT_EQ(FindScriptKeyword((" " + lower).c_str()), KeywordNone);
  }
  // The empty string, braces, a commented line, a longer and a shorter spelling and a two-word
  // form all find no keyword.
  for (const char* other : {"", "{", "}", "; Path", "Paths", "Pat", "Temp Mode"}) {
    EXPECT_EQ(FindScriptKeyword(other), KeywordNone) << other;
  }
}

// ---- pass routing ----

struct RoutingCase {
  const char* script;
  ScriptPass pass;  // the only pass with calls
  // The recorded "Name:argument" lines expected in that pass, in order.
  Calls calls;
};

// An absent or empty value passes an empty argument. Shortcut fields split on commas outside
// quotes, drop the quotes, trim leading spaces but keep trailing ones (" Desc " becomes "Desc "),
// and leave missing fields empty. "Title b" is skipped because only '=' or the line end may follow
// a keyword.
const RoutingCase kRoutingCases[] = {
    {"Delete=*.tmp", PassDelete, {"Delete:*.tmp"}},
    {"Title=Setup of x", PassIntro, {"Title:Setup of x"}},
    {"Title=", PassIntro, {"Title:"}},
    {"Title", PassIntro, {"Title:"}},
    {"Path=C:\\Program Files\\x", PassIntro, {"Path:C:\\Program Files\\x"}},
    {"path=x", PassIntro, {"Path:x"}},
    {"PATH=x", PassIntro, {"Path:x"}},
    {"Setup=run.exe /q", PassSetup, {"Setup:run.exe /q"}},
    {"Presetup=prepare.bat", PassPresetup, {"Presetup:prepare.bat"}},
    {"TempMode", PassTempMode, {"TempFolder"}},
    {"License=Terms", PassLicense, {"LicenseCaption:Terms"}},
    {"Shortcut=D,\"a,b.exe\",-x, Desc ,Name,icon.ico", PassShortcut,
     {"Shortcut:D|a,b.exe|-x|Desc |Name|icon.ico"}},
    {"Shortcut=D,a.exe", PassShortcut, {"Shortcut:D|a.exe||||"}},
    // Two commands of one pass act in the order of their lines.
    {"Title=a\r\nTitle b\r\nTitle=c\r\n", PassIntro, {"Title:a", "Title:c"}},
};

// Every case runs in each pass of kRunOrder with a fresh state, and calls may appear only in the
// pass the case names.
TEST(ScriptPassRouting, CommandActsOnlyInItsPass) {
  for (const RoutingCase& c : kRoutingCases) {
    for (ScriptPass pass : kRunOrder) {
      SCOPED_TRACE(std::string(c.script) + " in pass " + std::to_string(pass));
      ScriptState state;
      RecordingActions actions;
      RunPass(state, actions, c.script, pass);
      EXPECT_EQ(actions.calls, pass == c.pass ? c.calls : Calls{});
    }
  }
}

TEST(ScriptPassRouting, LinesThatAreNoCommandDoNothing) {
  // Each line fails as a command: a space before '=' or before the keyword, a ';' or bracket line,
  // braces with no Text or License before them, a blank line, ExtSign, and a keyword followed by a
  // space or ':'. No pass may record a call or change a setting.
  const char* script =
      "Path =x\n Path=x\n; Title=x\n[Title]\n{\n}\n\nExtSign=abc\nExtSign\nTitle x\n"
      "Silent 1\nTempMode:1\n";
  for (ScriptPass pass : kRunOrder) {
    ScriptState state;
    RecordingActions actions;
    RunPass(state, actions, script, pass);
    EXPECT_EQ(actions.calls, Calls{}) << pass;
    EXPECT_EQ(state.silentMode, SilentNone);
    EXPECT_FALSE(state.tempMode);
    EXPECT_EQ(state.introText, nullptr);
  }
}

TEST(ScriptPassRouting, EmptyScriptDoesNothing) {
  // A null pointer and an empty string go straight to RunScriptPass, since the helper takes a
  // std::string.
  for (const char* script : {static_cast<const char*>(nullptr), ""}) {
    for (ScriptPass pass : kRunOrder) {
      ScriptState state;
      RecordingActions actions;
      RunScriptPass(state, actions, FakeWindow(), script, pass);
      EXPECT_EQ(actions.calls, Calls{});
      EXPECT_EQ(state.introText, nullptr);
      EXPECT_EQ(state.silentMode, SilentNone);
    }
  }
}

TEST(ScriptPassRouting, PassWindowReachesTheActions) {
  ScriptState state;
  RecordingActions actions;
  // The helper passes FakeWindow in every pass except PassSetup, so the Intro pass's Title must
  // carry that window.
  RunPass(state, actions, "Title=t", PassIntro);
  ASSERT_EQ(actions.windows.size(), 1u);
  EXPECT_EQ(actions.windows[0], FakeWindow());
}

TEST(ScriptPassRouting, BlockLinesAlsoRunAsCommands) {
  // The block's lines are read again after the Text or License line.
  const std::string script = "Text\n{\nTitle=x\nWelcome\n}\nLicense\n{\nSetup=a.exe\n}\n";
  ScriptState state;
  RecordingActions actions;
  RunPass(state, actions, script, PassIntro);
  // In the Intro pass only Title=x acts; the Setup line inside the License block waits for its own
  // pass.
  EXPECT_EQ(actions.calls, Calls{"Title:x"});
  // The Text block keeps its lines as written, Title=x included, each ending in CRLF.
  EXPECT_STREQ(state.introText, "Title=x\r\nWelcome\r\n");
  RecordingActions setup;
  RunPass(state, setup, script, PassSetup);
  EXPECT_EQ(setup.calls, Calls{"Setup:a.exe"});
}

TEST(ScriptPassRouting, PieceOfACutLineIsALineOfItsOwn) {
  // kScriptLineCapacity - 1 'x' characters fill one line buffer with its terminator, so the reader
  // cuts there and "Title=t" is read as a line of its own; "Title=u" has no final newline and
  // still runs.
  const std::string script = std::string(kScriptLineCapacity - 1, 'x') + "Title=t\nTitle=u";
  ScriptState state;
  RecordingActions actions;
  RunPass(state, actions, script, PassIntro);
  EXPECT_EQ(actions.calls, (Calls{"Title:t", "Title:u"}));
}

TEST(ScriptPassRouting, WholeRunInPassOrder) {
  const std::string script =
      "Path=C:\\App\r\nSavePath\r\nSetup=app.exe /init\r\nTitle=App 1.0\r\nText\r\n{\r\n"
      "Welcome  \r\n}\r\nOverwrite=1\r\nShortcut=D,app.exe,,,App\r\nDelete=*.old\r\n"
      "Presetup=prep.bat\r\n";
  ScriptState state;
  RecordingActions actions;
  // One state and one recorder go through all passes in run order, so calls follow pass order
  // rather than script order: Path and Title in Intro, then Presetup, Delete, Shortcut and Setup
  // last.
  for (ScriptPass pass : kRunOrder) RunPass(state, actions, script, pass);
  EXPECT_EQ(actions.calls, (Calls{"Path:C:\\App", "Title:App 1.0", "Presetup:prep.bat",
                                  "Delete:*.old", "Shortcut:D|app.exe|||App|", "Setup:app.exe /init"}));
  EXPECT_TRUE(state.savePath);
  EXPECT_EQ(state.run.overwriteAll, 1);
  // The two trailing spaces of the block line are trimmed; with no License line licenseText stays
  // null.
  EXPECT_STREQ(state.introText, "Welcome\r\n");
  EXPECT_EQ(state.licenseText, nullptr);
  EXPECT_FALSE(state.tempMode);
  EXPECT_EQ(state.silentMode, SilentNone);
}

// ---- settings ----

struct SilentCase {
  const char* script;
  // silentMode before the run, as an earlier command or the command line would leave it.
  int32_t before;
  // silentMode after the script has run in one pass.
  int32_t after;
};

// A missing or non-digit value gives 2 and a digit gives its own value; once silentMode is 1 no
// later Silent line changes it.
const SilentCase kSilentCases[] = {
    {"Silent", 0, 2},
    {"Silent=", 0, 2},
    {"Silent=x", 0, 2},
    {"Silent=0", 2, 0},
    {"Silent=7", 0, 7},
    {"Silent=12", 0, 1},         // the first character counts
    {"Silent=1\nSilent=2", 0, 1},  // 1 cannot be undone
    {"Silent=1\nSilent=0", 0, 1},
    {"Silent=3\nSilent=0", 0, 0},  // any other value can
    {"Silent=0", 1, 1},          // nor can the command line switch
    {"silent", 0, 2},
};

TEST(ScriptSettings, Silent) {
  for (const SilentCase& c : kSilentCases) {
    for (ScriptPass pass : kRunOrder) {  // Silent acts in every pass
      SCOPED_TRACE(std::string(c.script) + " in pass " + std::to_string(pass));
      ScriptState state;
      // Seeds the value that earlier commands or the command line would have left.
      state.silentMode = c.before;
      RecordingActions actions;
      RunPass(state, actions, c.script, pass);
      EXPECT_EQ(state.silentMode, c.after);
    }
  }
}

struct OverwriteCase {
  const char* script;
  int32_t overwriteAll;
  int32_t skipExisting;
};

// No value or '1' sets overwriteAll, '2' sets skipExisting, '0' clears both, and each of these
// clears the other flag; only the first character is read, so "21" acts as '2'.
const OverwriteCase kOverwriteCases[] = {
    {"Overwrite", 1, 0},
    {"Overwrite=", 1, 0},
    {"Overwrite=1", 1, 0},
    {"Overwrite=2", 0, 1},
    {"Overwrite=0", 0, 0},
    {"Overwrite=2\nOverwrite=1", 1, 0},
    {"Overwrite\nOverwrite=0", 0, 0},
    {"Overwrite=2\nOverwrite=3", 0, 1},  // any other character changes nothing
    {"Overwrite=3", 0, 0},
    {"Overwrite=21", 0, 1},
};

TEST(ScriptSettings, Overwrite) {
  for (const OverwriteCase& c : kOverwriteCases) {
    // Overwrite acts in every pass, so each case is checked in all of them.
    for (ScriptPass pass : kRunOrder) {
      SCOPED_TRACE(std::string(c.script) + " in pass " + std::to_string(pass));
      ScriptState state;
      RecordingActions actions;
      RunPass(state, actions, c.script, pass);
      EXPECT_EQ(state.run.overwriteAll, c.overwriteAll);
      EXPECT_EQ(state.run.skipExisting, c.skipExisting);
    }
  }
}

TEST(ScriptSettings, OverwriteThreeKeepsAnEarlierChoice) {
  ScriptState state;
  // Seeds a choice made before the script, so '3' can be seen to leave it.
  state.run.overwriteAll = 1;
  RecordingActions actions;
  RunPass(state, actions, "Overwrite=3", PassPrescan);
  EXPECT_EQ(state.run.overwriteAll, 1);
  EXPECT_EQ(state.run.skipExisting, 0);
}

TEST(ScriptSettings, TempModeAndSavePathOnlyInPrescan) {
  for (ScriptPass pass : kRunOrder) {
    ScriptState state;
    RecordingActions actions;
    // TempMode and SavePath both count in Prescan only, and their values play no part there.
    RunPass(state, actions, "TempMode=Q?,T\nSavePath=ignored", pass);
    EXPECT_EQ(state.tempMode, pass == PassPrescan) << pass;
    EXPECT_EQ(state.savePath, pass == PassPrescan) << pass;
    // From SilentNone, TempMode in Prescan sets SilentNoDestination; the next test expects 2 in
    // that case, so both pass only if the two are equal.
    EXPECT_EQ(state.silentMode, pass == PassPrescan ? SilentNoDestination : SilentNone) << pass;
  }
}

TEST(ScriptSettings, TempModeSilentOnlyFromZero) {
  // 0 becomes 2, while 1, 2 and 5 stay as they were; Prescan records no action for TempMode.
  for (int32_t before : {0, 1, 2, 5}) {
    ScriptState state;
    state.silentMode = before;
    RecordingActions actions;
    RunPass(state, actions, "TempMode", PassPrescan);
    EXPECT_EQ(state.silentMode, before == 0 ? 2 : before);
    EXPECT_EQ(actions.calls, Calls{});
  }
}

// ---- intro text ----

struct TextCase {
  const char* script;
  const char* intro;
};

// Separate Text lines are joined with "<br>"; block lines keep leading spaces, lose trailing ones
// and each end in CRLF; a value is taken whole after the first '=', spaces and further '='
// included. "Text=\nText=x" gives "x" because no separator follows empty text.
const TextCase kTextCases[] = {
    {"Text=first\nText=second", "first<br>second"},
    {"Text\n{\n  a  \nb\n}\nText=c", "  a\r\nb\r\n<br>c"},
    {"Text=one\r\nText\r\n{\r\nx\r\n}\r\n", "one<br>x\r\n"},
    {"Text= spaced ", " spaced "},
    {"Text=", ""},
    {"Text=\nText=x", "x"},  // an empty text gets no separator
    {"Text", ""},            // a block at the end of the script is empty
    {"Text=a=b", "a=b"},
};

TEST(ScriptIntroText, Cases) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.script);
    ScriptState state;
    RecordingActions actions;
    RunPass(state, actions, c.script, PassIntro);
    // Even an empty result is an allocated string once a Text line has run.
    ASSERT_NE(state.introText, nullptr);
    EXPECT_STREQ(state.introText, c.intro);
  }
}

TEST(ScriptIntroText, OnlyInIntroPass) {
  for (ScriptPass pass : kRunOrder) {
    // PassIntro is skipped because it is the only pass where Text acts.
    if (pass == PassIntro) continue;
    ScriptState state;
    RecordingActions actions;
    RunPass(state, actions, "Text=x\nText\n{\ny\n}", pass);
    EXPECT_EQ(state.introText, nullptr) << pass;
  }
}

TEST(ScriptIntroText, ManyLinesAppendToTheTextAlreadyThere) {
  ScriptState state;
  // The start text comes from MemAlloc because the run grows it and the destructor releases it
  // with MemFree.
  state.introText = static_cast<char*>(MemAlloc(8));
  std::strcpy(state.introText, "old");
  std::string script, expected = "old";
  // 3000 lines each add "<br>" and a number, so the text must grow many times past its first 8
  // bytes while keeping "old" in front.
  for (int i = 0; i < 3000; ++i) {
    script += "Text=" + std::to_string(i) + "\n";
    expected += "<br>" + std::to_string(i);
  }
  RecordingActions actions;
  RunPass(state, actions, script, PassIntro);
  EXPECT_EQ(std::string(state.introText), expected);
}

// ---- licence ----

TEST(ScriptLicense, CaptionAndBlock) {
  ScriptState state;
  RecordingActions actions;
  // Only the License pass runs; Title=x is an Intro command and records nothing here.
  RunPass(state, actions, "License=Terms\n{\nYou agree.   \n}\nTitle=x", PassLicense);
  // The caption call carries the pass window; the block line loses its trailing spaces and ends in
  // CRLF.
  EXPECT_EQ(actions.calls, Calls{"LicenseCaption:Terms"});
  EXPECT_EQ(actions.windows, std::vector<HWND__*>{FakeWindow()});
  EXPECT_STREQ(state.licenseText, "You agree.\r\n");
  EXPECT_EQ(state.introText, nullptr);
}

TEST(ScriptLicense, LastBlockIsKept) {
  ScriptState state;
  RecordingActions actions;
  // Neither License line has a value, so neither sets a caption; the second block replaces the
  // first.
  RunPass(state, actions, "License\n{\nA\n}\nLicense=\n{\nB\n}\n", PassLicense);
  EXPECT_EQ(actions.calls, Calls{});  // no caption from empty values
  EXPECT_STREQ(state.licenseText, "B\r\n");
}

TEST(ScriptLicense, NoneWithoutLicenseLineOrOutsideItsPass) {
  for (ScriptPass pass : kRunOrder) {
    ScriptState state;
    RecordingActions actions;
    // The License pass gets a Text block and every other pass a License block, so neither sets
    // licenseText.
    RunPass(state, actions, pass == PassLicense ? "Text\n{\nx\n}" : "License\n{\nx\n}", pass);
    EXPECT_EQ(state.licenseText, nullptr) << pass;
  }
}

// ---- temporary-mode question ----

struct QuestionCase {
  std::string script;
  Calls calls;
};

// ChooseTempFolder comes first, and a question is asked only when one is given. Without a comma
// the first '@' splits question and title; in the question a written backslash-n becomes a line
// break and a doubled backslash one backslash; 3000 characters are cut to kTempQuestionLimit.
const QuestionCase kQuestionCases[] = {
    {"TempMode=Go on?,Setup", {"TempFolder", "Ask:Go on?|Setup"}},
    {"TempMode=First.\\nSecond?@My setup", {"TempFolder", "Ask:First.\nSecond?|My setup"}},
    {"TempMode", {"TempFolder"}},
    {"TempMode=", {"TempFolder"}},
    {"TempMode=Q?", {"TempFolder", "Ask:Q?|"}},
    {"TempMode=Q?@", {"TempFolder", "Ask:Q?@|"}},            // empty title: the fields instead
    {"TempMode=a,b@c", {"TempFolder", "Ask:a|b@c"}},         // a comma: the fields
    {"TempMode=a@b@c", {"TempFolder", "Ask:a|b@c"}},         // the first at sign
    {"TempMode=\"Yes, go\",T", {"TempFolder", "Ask:Yes, go|T"}},
    {"TempMode=C:\\\\x\\n?,T\\n", {"TempFolder", "Ask:C:\\x\n?|T\\n"}},  // the title as written
    {"TempMode=" + std::string(3000, 'q') + ",T",
     {"TempFolder", "Ask:" + std::string(kTempQuestionLimit, 'q') + "|T"}},
};

TEST(ScriptTempQuestion, Cases) {
  for (const QuestionCase& c : kQuestionCases) {
    // The trace holds only the first 40 characters, so the 3000-character case stays readable.
    SCOPED_TRACE(c.script.substr(0, 40));
    ScriptState state;
    RecordingActions actions;
    RunPass(state, actions, c.script, PassTempMode);
    EXPECT_EQ(actions.calls, c.calls);
    // With the default yes answer the run is neither declined nor stopped.
    EXPECT_FALSE(state.tempQuestionDeclined);
    EXPECT_EQ(state.run.stopState, StopActive);
  }
}

TEST(ScriptTempQuestion, DeclinedCancelsAndEndsTheDialog) {
  ScriptState state;
  RecordingActions actions;
  // A no answer makes the run call EndDialog with 1, set tempQuestionDeclined and mark the run
  // StopCancelled.
  actions.answerYes = false;
  RunPass(state, actions, "TempMode=Go on?,Setup\nTitle=t", PassTempMode);
  // Title=t is an Intro command and adds nothing in this pass.
  EXPECT_EQ(actions.calls, (Calls{"TempFolder", "Ask:Go on?|Setup", "EndDialog:1"}));
  EXPECT_TRUE(state.tempQuestionDeclined);
  EXPECT_EQ(state.run.stopState, StopCancelled);
}

TEST(ScriptTempQuestion, NotAskedAfterTheCommandLineSwitch) {
  ScriptState state;
  // SilentAtOnce from the command line skips the question, so the no answer is never given and the
  // run stays active.
  state.silentMode = SilentAtOnce;
  state.silentFromCommandLine = true;
  RecordingActions actions;
  actions.answerYes = false;
  RunPass(state, actions, "TempMode=Go on?,Setup", PassTempMode);
  EXPECT_EQ(actions.calls, Calls{"TempFolder"});
  EXPECT_FALSE(state.tempQuestionDeclined);
  EXPECT_EQ(state.run.stopState, StopActive);
}

// ---- fields helper ----

TEST(ScriptFieldsSplit, SixFieldsOfAQuotedValue) {
  ScriptFields fields;
  // The quoted second field keeps its comma and loses its quotes; fields with no text are empty
  // strings, not null, so every one of the kScriptFieldCount fields can be compared.
  SplitScriptFields("a,\"b,c\",d", fields);
  EXPECT_STREQ(fields.field[0], "a");
  EXPECT_STREQ(fields.field[1], "b,c");
  EXPECT_STREQ(fields.field[2], "d");
  for (int i = 3; i < kScriptFieldCount; ++i) EXPECT_STREQ(fields.field[i], "");
}

}  // namespace
