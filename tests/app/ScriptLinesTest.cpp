// Reading the script: lines, comma fields, text blocks and backslash escapes, over hand-written
// byte strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/ScriptLines.h"
#include "platform/Memory.h"
#include "tests/platform/DbcsTestScope.h"

namespace {

// ---- lines ----

struct Line {
  std::string keyword;
  std::string value;
  bool cut;
  bool hadEquals;
  bool operator==(const Line& o) const {
    return keyword == o.keyword && value == o.value && cut == o.cut && hadEquals == o.hadEquals;
  }
};

std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "{\"" << l.keyword << "\", \"" << l.value << "\", cut " << l.cut << ", = "
             << l.hadEquals << "}";
}

// Every line of text, read with a value buffer (withValue) or without one.
std::vector<Line> ReadLines(const std::string& text, bool withValue = true,
                            size_t capacity = kScriptLineCapacity) {
  std::vector<Line> lines;
  std::vector<char> keyword(capacity), value(capacity);
  bool cut = true, hadEquals = true;
  const char* p = text.c_str();
  while ((p = NextScriptLine(p, keyword.data(), withValue ? value.data() : nullptr, capacity, cut,
                             hadEquals)) != nullptr) {
    lines.push_back({keyword.data(), withValue ? value.data() : "", cut, hadEquals});
    if (lines.size() > text.size() + 1) break;  // no progress: fail below instead of hanging
  }
  EXPECT_FALSE(cut);
  EXPECT_FALSE(hadEquals);
  return lines;
}

struct LineCase {
  const char* name;
  std::string text;
  std::vector<Line> lines;
};

const LineCase kLineCases[] = {
    {"lf", "a\nb", {{"a", "", false, false}, {"b", "", false, false}}},
    {"crlf", "a\r\nb\r\n", {{"a", "", false, false}, {"b", "", false, false}}},
    {"final cr ends the text", "a\r", {{"a", "", false, false}}},
    {"final lf adds no line", "a\n", {{"a", "", false, false}}},
    // A lone CR ends a line and takes nothing else with it (a CR-only script keeps the first
    // character of every line).
    {"lone cr", "a\rbc\nd", {{"a", "", false, false}, {"bc", "", false, false},
                             {"d", "", false, false}}},
    {"cr-only script", "Title=x\rSilent\r", {{"Title", "x", false, true},
                                              {"Silent", "", false, false}}},
    {"cr cr lf", "a\r\r\nb", {{"a", "", false, false}, {"", "", false, false},
                              {"b", "", false, false}}},
    {"empty lines", "\n\n", {{"", "", false, false}, {"", "", false, false}}},
    {"first equals only", "Path=x=y", {{"Path", "x=y", false, true}}},
    {"nothing trimmed", " Path = x \t", {{" Path ", " x \t", false, true}}},
    {"keyword alone", "Silent", {{"Silent", "", false, false}}},
    {"equals with empty value", "Text=", {{"Text", "", false, true}}},
    {"empty keyword", "=v\n", {{"", "v", false, true}}},
    {"percent sign alone stays", "T=50% off", {{"T", "50% off", false, true}}},
};

TEST(ScriptLine, Cases) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadLines(c.text), c.lines);
  }
}

TEST(ScriptLine, EndOfText) {
  char keyword[16] = "old", value[16] = "old";
  bool cut = true, hadEquals = true;
  EXPECT_EQ(NextScriptLine(nullptr, keyword, value, sizeof keyword, cut, hadEquals), nullptr);
  EXPECT_STREQ(keyword, "");
  EXPECT_STREQ(value, "");
  EXPECT_FALSE(cut);
  EXPECT_FALSE(hadEquals);
  EXPECT_EQ(NextScriptLine("", keyword, value, sizeof keyword, cut, hadEquals), nullptr);
  // The position after the last line is its NUL, and the next call ends.
  const char* text = "x";
  EXPECT_EQ(NextScriptLine(text, keyword, value, sizeof keyword, cut, hadEquals), text + 1);
}

TEST(ScriptLine, WithoutValueBufferEqualsIsOrdinary) {
  EXPECT_EQ(ReadLines("Title=x=y\n", false), (std::vector<Line>{{"Title=x=y", "", false, false}}));
}

TEST(ScriptLine, LongLineIsCutAndTheRestIsALineOfItsOwn) {
  const std::string full(kScriptLineCapacity - 1, 'x');
  // Exactly 4095 characters fit.
  EXPECT_EQ(ReadLines(full + "\ny"),
            (std::vector<Line>{{full, "", false, false}, {"y", "", false, false}}));
  // One more is cut off, and the line break after it ends the rest.
  EXPECT_EQ(ReadLines(full + "zz\r\ny"),
            (std::vector<Line>{{full, "", true, false}, {"zz", "", false, false},
                               {"y", "", false, false}}));
  // A small buffer cuts a line into several pieces; an '=' in the rest splits that piece.
  EXPECT_EQ(ReadLines("abcdefghij=k", true, 5),
            (std::vector<Line>{{"abcd", "", true, false}, {"efgh", "", true, false},
                               {"ij", "k", false, true}}));
}

TEST(ScriptLine, EqualsSignTakesNoRoom) {
  // Five bytes of room: "ab" and "cd" are four characters, the '=' is not stored.
  EXPECT_EQ(ReadLines("ab=cd\n", true, 5), (std::vector<Line>{{"ab", "cd", false, true}}));
}

// ---- fields ----

std::vector<std::string> Fields(const char* value) {
  std::vector<std::string> fields;
  char field[kScriptLineCapacity];
  const char* p = value;
  for (int i = 0; i < 6; ++i) {
    p = NextScriptField(p, field, sizeof field);
    fields.push_back(field);
  }
  return fields;
}

struct FieldCase {
  const char* value;
  std::vector<std::string> fields;
};

const FieldCase kFieldCases[] = {
    {"a,\"b,c\",d", {"a", "b,c", "d", "", "", ""}},
    {"a\"b", {"a\"b", "", "", "", "", ""}},            // a lone quote is a character
    {"\"a,b", {"\"a", "b", "", "", "", ""}},
    {"a\"b,c\"d,e", {"ab,cd", "e", "", "", "", ""}},   // a quoted part inside a field
    {"\"a\"b\"", {"ab\"", "", "", "", "", ""}},        // the third quote has no partner
    {"a\"\"b", {"a\"b", "", "", "", "", ""}},          // doubled quote outside quotes
    {"\"a\"\"b\",c", {"a\"b", "c", "", "", "", ""}},   // doubled quote inside quotes
    {"\"\",x", {"", "x", "", "", "", ""}},              // empty quoted field
    {"x,\"\"", {"x", "", "", "", "", ""}},
    {"x, \t\"\",y", {"x", "", "y", "", "", ""}},        // after skipped blanks it begins the field
    {"\"\" ,x", {"\" ", "x", "", "", "", ""}},          // not followed by a comma: a literal quote
    {"\"\"\"a\"", {"\"a", "", "", "", "", ""}},
    {"  a ,  b,\t\tc", {"  a ", "b", "c", "", "", ""}},
    {"a,,b", {"a", "", "b", "", "", ""}},
    {",", {"", "", "", "", "", ""}},
    {"", {"", "", "", "", "", ""}},
    {"1,2,3,4,5,6,7", {"1", "2", "3", "4", "5", "6"}},
    {"a,b, ", {"a", "b", "", "", "", ""}},
};

TEST(ScriptField, Cases) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Fields(c.value), c.fields);
  }
}

TEST(ScriptField, EndOfValue) {
  char field[8] = "old";
  EXPECT_EQ(NextScriptField(nullptr, field, sizeof field), nullptr);
  EXPECT_STREQ(field, "");
  std::strcpy(field, "old");
  EXPECT_EQ(NextScriptField("", field, sizeof field), nullptr);
  EXPECT_STREQ(field, "");
  // The last field returns the position of the NUL, so the next call ends.
  const char* value = "a,b";
  EXPECT_EQ(NextScriptField(value, field, sizeof field), value + 2);
  EXPECT_EQ(NextScriptField(value + 2, field, sizeof field), value + 3);
  EXPECT_STREQ(field, "b");
}

TEST(ScriptField, LongFieldIsCutToTheBuffer) {
  char field[4];
  const char* value = "abcdef,g";
  const char* next = NextScriptField(value, field, sizeof field);
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(next, value + 7);
}

// ---- blocks ----

std::string Block(const std::string& text) {
  char* block = ReadScriptBlock(text.c_str());
  std::string result = block;
  MemFree(block);
  return result;
}

struct BlockCase {
  const char* name;
  std::string text;
  std::string block;
};

const BlockCase kBlockCases[] = {
    {"braces", "{\nline one  \n  two\n}\nrest", "line one\r\n  two\r\n"},
    {"braces crlf", "{\r\na\r\n}\r\nb", "a\r\n"},
    {"without braces to the end", "a\nb", "a\r\nb\r\n"},
    {"end of script", "", ""},
    {"leading braces skipped while empty", "{\n{ x\na\n}", "a\r\n"},
    {"brace after text is a line", "a\n{\nb\n}", "a\r\n{\r\nb\r\n"},
    {"empty line makes the block non-empty", "\n{\n}", "\r\n{\r\n"},
    {"closing brace ends, rest ignored", "a\n} b\nc", "a\r\n"},
    {"closing brace at once", "}\na", ""},
    {"blank line kept, spaces dropped", "a   \n   \nb", "a\r\n\r\nb\r\n"},
    {"no equals split", "Title=x\n}", "Title=x\r\n"},
    {"no expansion", "%PATH%\n}", "%PATH%\r\n"},
    {"brace not first", " {\n}", " {\r\n"},
};

TEST(ScriptBlock, Cases) {
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Block(c.text), c.block);
  }
}

TEST(ScriptBlock, CutLineContinuesWithoutLineBreak) {
  const std::string longLine(5000, 'a');
  EXPECT_EQ(Block(longLine + "\n}"), longLine + "\r\n");
  // Trailing spaces of the collected text go after every piece, also inside a cut line.
  const std::string first = std::string(4090, 'a') + "          b";
  EXPECT_EQ(Block(first + "\n}"), std::string(4090, 'a') + "     b\r\n");
}

TEST(ScriptBlock, EndsBeforeALineThatPassesTheLimit) {
  // 65 lines of 1000 characters collect 65 * 1002 = 65130 bytes.
  std::string text;
  for (int i = 0; i < 65; ++i) text += std::string(1000, 'a' + i % 26) + "\n";
  const std::string collected = Block(text);
  ASSERT_EQ(collected.size(), 65130u);

  // 65130 + 401 = 65531: the last line that fits.
  const std::string fits = Block(text + std::string(401, 'y') + "\n");
  EXPECT_EQ(fits, collected + std::string(401, 'y') + "\r\n");
  EXPECT_EQ(fits.size(), kScriptBlockLimit + 2);
  // One more character: the block ends there, and a later short line is not added either.
  EXPECT_EQ(Block(text + std::string(402, 'y') + "\nz\n"), collected);
}

// ---- escapes ----

struct EscapeCase {
  const char* text;
  const char* expanded;
};

const EscapeCase kEscapeCases[] = {
    {"one\\ntwo", "one\ntwo"},
    {"a\\\\b", "a\\b"},
    {"a\\\\nb", "a\\nb"},      // the pair is taken first; the n stays a letter
    {"a\\\\\\nb", "a\\\nb"},
    {"a\\tb", "a\\tb"},        // any other escape stays as written
    {"end\\", "end\\"},
    {"\\N", "\\N"},
    {"", ""},
};

TEST(ScriptEscapes, Cases) {
  SingleByteScope singleByte;
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.text);
    std::string buffer = c.text;
    ExpandBackslashEscapes(&buffer[0]);
    EXPECT_STREQ(buffer.c_str(), c.expanded);
  }
}

TEST(ScriptEscapes, TrailByteIsNoBackslash) {
  // 0x81 0x5C is one character of code page 936; the n after it is a letter.
  char text[] = "\x81\\n\\n";
  {
    DbcsScope gbk(936);
    ExpandBackslashEscapes(text);
    EXPECT_STREQ(text, "\x81\\n\n");
  }
  char single[] = "\x81\\n";
  SingleByteScope singleByte;
  ExpandBackslashEscapes(single);
  EXPECT_STREQ(single, "\x81\n");
}

}  // namespace
