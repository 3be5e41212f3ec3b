/*
 * Tests the message table: built-in texts by id, a rotating pool of returned buffers, keys made
 * from kind, context and text, and texts replaced by lines read from a table block inside a file
 * image. Most tests build an image in memory (filler, marker line, key="value" lines, filler,
 * archive marker), load it through MemorySource with LoadMessageTableFrom, and look texts up with
 * Translate. UseMessageTable makes LoadText consult a table. The fixture's TearDown clears that
 * table, so no test leaves its table active for the next one.
 */
#include "ui/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Dbcs.h"
#include "tests/common/AnsiText.h"

namespace {

// Keys computed outside this code base (the standard CRC-32 of kind + context + text).
constexpr const char kKeyClose[] = "40f069c8";     // "s" "关闭" (string 125)
constexpr const char kKeyError[] = "5d6eef3b";     // "s" "错误" (string 126)
constexpr const char kKeyLtr[] = "50a17ae8";       // "$" "LTR" "LTR"
constexpr const char kKeyStartDlg[] = "3478d231";  // "$" "STARTDLG" ""

// The line that opens the table block. ArchiveMarkerFirstMeansNoTable shows that its first 12
// characters alone do not count.
const std::string kMarker = "***messages***";
// A table that appears only after these bytes is not loaded (ArchiveMarkerFirstMeansNoTable).
const std::string kArchiveMarker = std::string("Kiv!\x1A\x07", 6);

// Serves reads from a string and counts them, so SearchStopsAfterSixtyFourBlocks can put a bound
// on how many reads the search makes.
class MemorySource final : public MessageSource {
 public:
  explicit MemorySource(std::string data) : data(std::move(data)) {}
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    ++reads;
    // An offset at or past the end yields 0 bytes, which the loader takes as the end of the data.
    if (offset >= data.size()) return 0;
    // A read that reaches the end is short: with 100 bytes of data, offset 90 and count 8192 it
    // returns 10.
    size_t n = std::min(count, data.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, data.data() + offset, n);
    return static_cast<int64_t>(n);
  }
  std::string data;
  int reads = 0;
};

// A file image: filler, the table block, filler, the archive marker.
std::string Image(size_t tableAt, const std::string& lines, size_t fillAfter = 64) {
  // tableAt bytes of filler, so the marker starts exactly at offset tableAt.
  std::string image(tableAt, 'x');
  image += kMarker + "\r\n" + lines;
  // Line feeds keep the archive marker away from the last table line.
  image += std::string(fillAfter, '\n');
  image += kArchiveMarker + std::string(64, 0);
  return image;
}

std::string Line(const char* key, const std::string& value) {
  // Builds one table line in the form key="value", ended by CR LF.
  return std::string(key) + "=\"" + value + "\"\r\n";
}

// The source is destroyed when this returns, and the tests go on reading the table afterwards.
bool LoadFrom(MessageTable& table, const std::string& image) {
  MemorySource source(image);
  return LoadMessageTableFrom(table, source);
}

class MessagesTest : public ::testing::Test {
 protected:
  // Clears the active table so a test's table never outlives its test.
  void TearDown() override { UseMessageTable(nullptr); }
};

TEST_F(MessagesTest, BuiltInTexts) {
  EXPECT_EQ(std::string(LoadText(TextErrorCaption)), Ansi("错误"));
  EXPECT_EQ(std::string(LoadText(TextHeaderDamaged)), Ansi("文件\"%s\"头损坏"));
  EXPECT_EQ(std::string(LoadText(TextSomeError)), Ansi("执行指定操作时发生错误\n查看信息窗口获取更多细节信息"));
  EXPECT_EQ(std::string(LoadText(TextHelpCreated)), Ansi("<lI>如果指定的目标文件夹不存在，在文件解压前它将被自动创建。"));
  // Ids outside the string table give an empty string, never a null pointer.
  for (uint32_t id : {0u, 99u, 122u, 134u, 149u, 156u, 70000u}) EXPECT_STREQ(LoadText(static_cast<TextId>(id)), "") << id;
}

TEST_F(MessagesTest, EveryIdOfTheStringTableHasAText) {
  for (uint32_t id = 100; id <= 155; ++id) {
    // 122 and 134 to 149 are the gaps in the range 100 to 155; every other id has a text.
    bool unused = id == 122 || (id >= 134 && id <= 149);
    EXPECT_EQ(LoadText(static_cast<TextId>(id))[0] == 0, unused) << id;
  }
}

TEST_F(MessagesTest, NinthLoadReusesTheFirstBuffer) {
  // One more slot than there are buffers, so the last load wraps around to the first buffer.
  const char* texts[kLoadedTextBuffers + 1];
  for (size_t i = 0; i <= kLoadedTextBuffers; ++i) texts[i] = LoadText(static_cast<TextId>(100 + i));
  // Each of the first kLoadedTextBuffers loads gets a buffer of its own.
  for (size_t i = 1; i < kLoadedTextBuffers; ++i) EXPECT_NE(texts[i], texts[0]);
  EXPECT_EQ(texts[kLoadedTextBuffers], texts[0]);
  EXPECT_EQ(std::string(texts[0]), Ansi("%s 的未知方式"));  // text 108, the ninth loaded
}

TEST_F(MessagesTest, KeysAreTheCrcOfKindContextAndText) {
  char key[9];
  // A string-table text has no context, so nullptr is passed.
  MessageKey("关闭", nullptr, TextKindString, key);
  EXPECT_STREQ(key, kKeyClose);
  MessageKey("LTR", "LTR", TextKindDialog, key);
  EXPECT_STREQ(key, kKeyLtr);
  // An empty text with a context still yields a key of its own.
  MessageKey("", "STARTDLG", TextKindDialog, key);
  EXPECT_STREQ(key, kKeyStartDlg);
}

// The key of a string-table text as the loader sees it (in the ANSI code page).
std::string StringKey(const char* utf8) {
  char key[9];
  MessageKey(Ansi(utf8).c_str(), nullptr, TextKindString, key);
  return key;
}

TEST_F(MessagesTest, TranslationReplacesAStringEverywhereItIsLoaded) {
  MessageTable table;
  ASSERT_TRUE(LoadFrom(table, Image(100, Line(StringKey("关闭").c_str(), "Close") +
                                             Line(StringKey("错误").c_str(), "Error"))));
  UseMessageTable(&table);
  EXPECT_EQ(std::string(LoadText(TextClose)), Ansi("Close"));
  EXPECT_EQ(std::string(LoadText(TextErrorCaption)), Ansi("Error"));
  EXPECT_EQ(std::string(LoadText(TextChooseFolder)), Ansi("选择目标文件夹"));  // no line: built in
}

TEST_F(MessagesTest, TranslateLineRules) {
  struct Case {
    const char* what;
    std::string lines;  // as in the file
    const char* expected;
  };
  const std::string k = kKeyClose;
  std::string upper = k;
  // Upper-case hex digits do not match, so key lookup compares bytes exactly.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  // Cases for lookup: the key must start a line, the value must open with a quote, it runs to the
  // last quote on the line (or to the line end), the first matching line wins, and escapes are
  // decoded.
  const Case cases[] = {
      {"plain", k + "=\"A\"\n", "A"},
      {"inner quotes kept, cut at the last", k + "=\"say \"hi\" now\"  \n", "say \"hi\" now"},
      {"no closing quote: rest of the line", k + "=\"open end\n", "open end"},
      {"empty value", k + "=\"\"\n", ""},
      {"upper-case key does not match", upper + "=\"A\"\n", "关闭"},
      {"no quote after '='", k + "=A\n", "关闭"},
      {"key in the middle of a line does not match", "zz" + k + "=\"A\"\n", "关闭"},
      {"after other lines and blank lines", "# comment\n\n\r\n00000000=\"x\"\n" + k + "=\"B\"\n", "B"},
      {"first of two lines with the key", k + "=\"first\"\n" + k + "=\"second\"\n", "first"},
      {"escapes in the value", k + "=\"a\\tb\\\\c\\\"\"\n", "a\tb\\c\""},
      {"escaped line feed stays in the value", k + "=\"one\\ntwo\"\n", "one\ntwo"},
  };
  for (const Case& c : cases) {
    MessageTable table;
    ASSERT_TRUE(LoadFrom(table, Image(0, c.lines))) << c.what;
    char out[256];
    // When no line matches, the text passed in is copied unchanged.
    Translate(&table, "关闭", out, sizeof out, nullptr, TextKindString);
    EXPECT_STREQ(out, c.expected) << c.what;
  }
}

// The table comes from the module file: a translation may reword a text but not change the
// arguments it is shown with, or a plain text would become a format.
TEST_F(MessagesTest, TranslationWithOtherConversionsIsIgnored) {
  struct Case {
    const char* original;
    const char* translation;
    bool used;
  };
  // A translation is used only if its conversions match the original's one for one in type and
  // size letter. Literal percent signs, flags and width do not count.
  const Case cases[] = {
      {"正在解压 %s", "Extracting %s", true},
      {"正在解压 %s", "%-20s extracting", true},   // flags and width take no argument
      {"正在解压 %s", "100%% of %s", true},         // a literal percent sign is no conversion
      {"正在解压 %s", "Extracting %d", false},
      {"正在解压 %s", "Extracting %ls", false},     // the size letter changes the argument
      {"正在解压 %s", "Extracting", false},
      {"正在解压 %s", "%s and %s", false},
      {"关闭", "Close %s", false},
      {"关闭", "Close %n", false},
      {"关闭", "Close 100%%", true},
      {"关闭", "Close %", false},                   // a lone percent sign at the end
      {"100%% 完成", "100%% done", true},
  };
  for (const Case& c : cases) {
    MessageTable table;
    // The key is taken over the original's ANSI bytes, so the lookup can find this line.
    ASSERT_TRUE(LoadFrom(table, Image(0, Line(StringKey(c.original).c_str(), c.translation))))
        << c.translation;
    const std::string original = Ansi(c.original);
    char out[256];
    Translate(&table, original.c_str(), out, sizeof out, nullptr, TextKindString);
    // The expected result is either the translation or the original text unchanged.
    EXPECT_EQ(std::string(out), c.used ? std::string(c.translation) : original) << c.translation;
  }
}

TEST_F(MessagesTest, TranslateInPlaceAndCutToTheBuffer) {
  MessageTable table;
  std::string longValue(300, 'v');
  ASSERT_TRUE(LoadFrom(table, Image(0, Line(kKeyClose, longValue))));
  char buffer[256] = "关闭";
  // Source and destination are the same buffer, so the lookup must finish reading the text before
  // it writes.
  Translate(&table, buffer, buffer, sizeof buffer, nullptr, TextKindString);
  // The 300-character value is cut to 255 characters plus the terminating NUL.
  EXPECT_EQ(std::string(buffer), std::string(255, 'v'));

  // Without a table, or without a line, a copy (cut to the buffer).
  char small[4];
  // With no table the text is copied and cut: 4 bytes hold "abc" and the NUL.
  Translate(nullptr, "abcdef", small, sizeof small, nullptr, TextKindString);
  EXPECT_STREQ(small, "abc");
  Translate(&table, "abcdef", small, sizeof small, nullptr, TextKindString);
  EXPECT_STREQ(small, "abc");
#ifndef _WIN32
  // A cut never splits a character (UTF-8 here; double-byte characters in TextFormatTest).
  char tiny[5];
  // "关闭" is 6 bytes of UTF-8. The 4 bytes of room before the NUL hold only the first 3-byte
  // character.
  Translate(nullptr, "关闭", tiny, sizeof tiny, nullptr, TextKindString);
  EXPECT_STREQ(tiny, "关");
#endif
}

TEST_F(MessagesTest, ContextAndKindArePartOfTheKey) {
  MessageTable table;
  ASSERT_TRUE(LoadFrom(table, Image(0, Line(kKeyStartDlg, "120*100"))));
  char out[1024];
  // An empty text in the STARTDLG dialog context has the key kKeyStartDlg.
  Translate(&table, "", out, sizeof out, "STARTDLG", TextKindDialog);
  EXPECT_STREQ(out, "120*100");
  // A different context, kind or text gives a different key, so the input text comes back
  // unchanged.
  Translate(&table, "", out, sizeof out, "LICENSEDLG", TextKindDialog);
  EXPECT_STREQ(out, "");
  Translate(&table, "", out, sizeof out, "STARTDLG", TextKindString);
  EXPECT_STREQ(out, "");
  Translate(&table, "x", out, sizeof out, "STARTDLG", TextKindDialog);
  EXPECT_STREQ(out, "x");
}

TEST_F(MessagesTest, MarkerIsFoundAcrossEveryBlockBoundaryPosition) {
  // The search reads 8192-byte blocks that overlap by 16 bytes; put the marker at every
  // position around the first two boundaries.
  std::vector<size_t> positions;
  // The marker starts 40 bytes before the first block boundary and runs to 20 bytes past it.
  for (size_t p = 8192 - 40; p <= 8192 + 20; ++p) positions.push_back(p);
  // The second block begins 16 bytes before the first one ends, so its end lies at 2 * 8192 - 16.
  for (size_t p = 2 * 8192 - 16 - 20; p <= 2 * 8192 - 16 + 20; ++p) positions.push_back(p);
  for (size_t at : positions) {
    MessageTable table;
    ASSERT_TRUE(LoadFrom(table, Image(at, Line(kKeyError, "E")))) << at;
    char out[256];
    Translate(&table, "错误", out, sizeof out, nullptr, TextKindString);
    EXPECT_STREQ(out, "E") << at;
  }
}

TEST_F(MessagesTest, ArchiveMarkerFirstMeansNoTable) {
  struct Case {
    const char* what;
    std::string image;
    bool found;
  };
  // A well-formed table block, placed in the cases after or beyond the point where the search
  // stops.
  const std::string table = kMarker + "\n" + Line(kKeyError, "E");
  const Case cases[] = {
      {"archive before table", std::string(50, 'x') + kArchiveMarker + std::string(50, 'y') + table +
                                   std::string(64, ' '), false},
      {"archive marker across a boundary, before the table",
       std::string(8192 - 3, 'x') + kArchiveMarker + std::string(100, 'y') + table + std::string(64, ' '),
       false},
      {"table before archive", Image(500, Line(kKeyError, "E")), true},
      {"only the marker's first 12 characters", std::string("***messages*\n") + Line(kKeyError, "E") +
                                                     std::string(64, ' '), false},
      {"table far beyond 64 blocks", std::string(64 * 8192, 'x') + table + std::string(64, ' '), false},
      {"empty file", "", false},
      {"file shorter than 16 bytes", kMarker, false},
  };
  for (const Case& c : cases) {
    MessageTable table2;
    // A successful load and a non-null table.text always go together, as does a failure with a
    // null text.
    EXPECT_EQ(LoadFrom(table2, c.image), c.found) << c.what;
    EXPECT_EQ(table2.text != nullptr, c.found) << c.what;
  }
}

TEST_F(MessagesTest, SearchStopsAfterSixtyFourBlocks) {
  // 200 blocks without a marker. The search gives up after reading at most 64 blocks.
  MemorySource source(std::string(200 * 8192, 'x'));
  MessageTable table;
  EXPECT_FALSE(LoadMessageTableFrom(table, source));
  EXPECT_LE(source.reads, 64);
}

TEST_F(MessagesTest, TableIsReadFromTheMarkerOnForAtMost64KiB) {
  // A line beyond 65536 bytes from the marker is not part of the table.
  std::string lines = Line(kKeyClose, "near") + std::string(70000, '\n') + Line(kKeyError, "far");
  MessageTable table;
  ASSERT_TRUE(LoadFrom(table, Image(10, lines)));
  // The block kept never exceeds 64 KiB, however much data follows the marker.
  EXPECT_LE(table.size, 65536);
  char out[256];
  Translate(&table, "关闭", out, sizeof out, nullptr, TextKindString);
  EXPECT_STREQ(out, "near");
  Translate(&table, "错误", out, sizeof out, nullptr, TextKindString);
  EXPECT_STREQ(out, "错误");
}

TEST_F(MessagesTest, EscapeDecoding) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a\\nb", "a\nb"},
      {"a\\rb", "a\rb"},
      {"a\\tb", "a\tb"},
      {"a\\\"b", "a\"b"},
      {"a\\\\nb", "a\\nb"},     // an escaped backslash, then a plain n
      {"a\\xb", "a\\xb"},       // unknown escapes stay
      {"end\\", "end\\"},       // a backslash at the very end stays
      {"l1\r\nl2\nl3\rl4", "l1\f\fl2\fl3\fl4"},
      {std::string("cut\0here", 8), "cut"},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(c.in.begin(), c.in.end());
    buffer.push_back(0);
    // Decodes in place and returns the new length. The buffer is NUL-terminated at that length.
    size_t n = DecodeMessageBlock(buffer.data(), c.in.size());
    EXPECT_EQ(std::string(buffer.data(), n), c.out) << c.in;
    EXPECT_EQ(buffer[n], 0);
  }
}

TEST_F(MessagesTest, DoubleByteTrailBackslashIsNotAnEscape) {
  // The process table is saved here and restored below, so later tests see the table they expect.
  DbcsTable saved = processDbcsTable;
  ASSERT_TRUE(LoadDbcsTableForCodePage(936));
  // 0x95 0x5C is one character of code page 936 whose trail byte is a backslash.
  std::string in = "\x95\x5Cn\\n";
  std::vector<char> buffer(in.begin(), in.end());
  buffer.push_back(0);
  size_t n = DecodeMessageBlock(buffer.data(), in.size());
  SetDbcsTable(saved);
  // The lead byte 0x95 claims the 0x5C, so "\x95\x5C" and the n after it stay as they are. Only
  // the final "\\n" becomes a line feed.
  EXPECT_EQ(std::string(buffer.data(), n), "\x95\x5Cn\n");
}

TEST_F(MessagesTest, MalformedTablesFallBackToBuiltInTexts) {
  // None of these blocks holds a usable line for TextErrorCaption.
  const std::string cases[] = {
      kMarker,                                          // marker only
      kMarker + "\n" + std::string(kKeyError) + "\n",  // key without value
      kMarker + "\n" + std::string(kKeyError).substr(0, 7) + "=\"short key\"\n",
      kMarker + "\n" + std::string(kKeyError) + " =\"space\"\n",
      kMarker + "\n\f\f\f\\\\\\\"\"\"====\n",
      kMarker + std::string("\n\x00", 2) + std::string(kKeyError) + "=\"after NUL\"\n",
  };
  for (const std::string& block : cases) {
    MessageTable table;
    // The load result is not checked: some blocks may load as a table, but none may change the
    // built-in text.
    LoadFrom(table, block + std::string(64, ' ') + kArchiveMarker);
    UseMessageTable(&table);
    EXPECT_EQ(std::string(LoadText(TextErrorCaption)), Ansi("错误")) << block;
    UseMessageTable(nullptr);
  }
}

TEST_F(MessagesTest, ReadingOrder) {
  struct Case {
    std::string lines;
    bool rightToLeft;
  };
  // Only the exact value "RTL" under the LTR key sets right-to-left. A trailing space or a
  // different key leaves it off.
  const Case cases[] = {
      {Line(kKeyLtr, "RTL"), true},
      {Line(kKeyLtr, "LTR"), false},
      {Line(kKeyLtr, "RTL "), false},
      {Line(kKeyClose, "RTL"), false},
  };
  for (const Case& c : cases) {
    MessageTable table;
    ASSERT_TRUE(LoadFrom(table, Image(0, c.lines)));
    DetectReadingOrder(table);
    EXPECT_EQ(table.rightToLeft, c.rightToLeft) << c.lines;
  }
  // A table that was never loaded reads as left-to-right.
  MessageTable none;
  DetectReadingOrder(none);
  EXPECT_FALSE(none.rightToLeft);
}

class MessageFileTest : public MessagesTest {
 protected:
  void Write(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT here leaves only Write, not the test that called it.
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
};

TEST_F(MessageFileTest, LoadsFromAFileByPathAndFromTheModuleFolder) {
  const std::string name = "messages-test-module.bin";
  const std::string path = std::string(KIV_BINARY_DIR) + "/" + name;
  // The table starts at 20000, beyond the first block of the search.
  Write(path, Image(20000, Line(kKeyClose, "Fermer")));
  // First the full path, then the bare name, which is found only through the loader's lookup in
  // the module's folder.
  for (const std::string& given : {path, name}) {
    MessageTable table;
    ASSERT_TRUE(LoadMessageTable(table, given.c_str())) << given;
    char out[256];
    Translate(&table, "关闭", out, sizeof out, nullptr, TextKindString);
    EXPECT_STREQ(out, "Fermer") << given;
  }
  std::remove(path.c_str());

  MessageTable missing;
  // Once the file is gone the load fails and text stays null.
  EXPECT_FALSE(LoadMessageTable(missing, path.c_str()));
  EXPECT_EQ(missing.text, nullptr);
}

}  // namespace
