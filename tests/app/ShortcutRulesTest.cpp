// The Shortcut command's text rules: location letters, the target and arguments split, and
// the link's path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/ShortcutRules.h"
#include "platform/Types.h"

namespace {

// The names that "exist" in the destination of these cases.
bool FakeExists(const char* name) {
  // Only exact, case-sensitive matches count as existing.
  for (const char* known : {"app.exe", "My App\\run.exe", "tools", "tools\\x y.exe", "a b"}) {
    if (std::strcmp(name, known) == 0) return true;
  }
  return false;
}

TEST(ShortcutRules, LocationLetters) {
  struct Case {
    const char* field;
    int folder;
  } cases[] = {
      {"D", 16}, {"d", 16}, {"S", 11}, {"s", 11}, {"P", 2}, {"p", 2},
      {"T", 7},  {"t", 7},  {"x", 16}, {"", 16},  {"Start", 11},
  };
  // Letters match in either case and only the first is read, so "Start" acts as S; any other
  // letter or an empty field gives 16, the same as D.
  for (const auto& c : cases) EXPECT_EQ(ShortcutFolderId(c.field), c.folder) << c.field;
}

struct SplitCase {
  const char* field;
  const char* target;
  const char* arguments;
};

// A quoted target ends at the closing quote, and the rest, leading space included, is the
// arguments; an unclosed quote makes the rest the target. Unquoted, the split falls at a space or
// '/', the spaces between are dropped, and with no existing prefix the whole field is the target.
const SplitCase kSplitCases[] = {
    {"app.exe", "app.exe", ""},
    {"app.exe -x -y", "app.exe", "-x -y"},
    {"app.exe    -x", "app.exe", "-x"},
    {"app.exe/x", "app.exe", "/x"},
    {"app.exe /x", "app.exe", "/x"},
    {"\"C:\\Prog Files\\app.exe\" -x", "C:\\Prog Files\\app.exe", " -x"},
    {"\"C:\\Prog Files\\app.exe\"", "C:\\Prog Files\\app.exe", ""},
    {"\"unclosed name -x", "unclosed name -x", ""},
    {"My App\\run.exe --fast now", "My App\\run.exe", "--fast now"},
    // The last place where the text before names something wins.
    {"tools\\x y.exe -q", "tools\\x y.exe", "-q"},
    {"a b c", "a b", "c"},
    {"missing.exe -q", "missing.exe -q", ""},
    {"", "", ""},
};

TEST(ShortcutRules, SplitsTargetAndArguments) {
  for (const SplitCase& c : kSplitCases) {
    char target[kScriptLineCapacity];
    char arguments[kScriptLineCapacity];
    // The buffers are kScriptLineCapacity bytes, the size of a script line, and every case must
    // succeed.
    ASSERT_TRUE(SplitShortcutTarget(c.field, FakeExists, target, arguments, sizeof target))
        << c.field;
    EXPECT_STREQ(target, c.target) << c.field;
    EXPECT_STREQ(arguments, c.arguments) << c.field;
  }
}

TEST(ShortcutRules, LinkPath) {
  // The folder gains one trailing backslash, the subfolder is added with its own, an empty name
  // takes the target's file name, a name's folder part is dropped, and ".lnk" is added unless the
  // name already ends in it in any case.
  struct Case {
    const char* folder;
    const char* subfolder;
    const char* name;
    const char* target;
    const char* linkFolder;
    const char* linkPath;
  } cases[] = {
      {"C:\\Desk", "", "", "app.exe", "C:\\Desk\\", "C:\\Desk\\app.exe.lnk"},
      {"C:\\Desk\\", "", "", "bin\\app.exe", "C:\\Desk\\", "C:\\Desk\\app.exe.lnk"},
      {"C:\\Menu", "Demo\\Tools", "", "app.exe", "C:\\Menu\\Demo\\Tools\\",
       "C:\\Menu\\Demo\\Tools\\app.exe.lnk"},
      {"C:\\Desk", "", "Demo", "app.exe", "C:\\Desk\\", "C:\\Desk\\Demo.lnk"},
      {"C:\\Desk", "", "Demo.LNK", "app.exe", "C:\\Desk\\", "C:\\Desk\\Demo.LNK"},
      {"C:\\Desk", "", "x\\y\\Demo App", "app.exe", "C:\\Desk\\", "C:\\Desk\\Demo App.lnk"},
  };
  for (const auto& c : cases) {
    char linkFolder[kPathCapacity];
    char linkPath[kPathCapacity];
    ASSERT_TRUE(BuildLinkPath(c.folder, c.subfolder, c.name, c.target, linkFolder, linkPath,
                              sizeof linkPath));
    EXPECT_STREQ(linkFolder, c.linkFolder);
    EXPECT_STREQ(linkPath, c.linkPath);
  }
}

TEST(ShortcutRules, LinkPathThatDoesNotFitIsRefusedNotCut) {
  char linkFolder[64];
  char linkPath[64];
  // A 60-character name after "C:\Desk\" overflows 64 bytes, so the call fails and leaves linkPath
  // empty.
  const std::string name(60, 'n');
  EXPECT_FALSE(BuildLinkPath("C:\\Desk", "", name.c_str(), "app.exe", linkFolder, linkPath,
                             sizeof linkPath));
  EXPECT_STREQ(linkPath, "");
  // Room for the name but not for ".lnk".
  const std::string almost(64 - 1 - 8 - 3, 'n');
  EXPECT_FALSE(BuildLinkPath("C:\\Desk", "", almost.c_str(), "app.exe", linkFolder, linkPath,
                             sizeof linkPath));
  EXPECT_STREQ(linkPath, "");
}

}  // namespace
