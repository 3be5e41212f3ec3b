// Solid archives group files by extension, then by what their first bytes show, keep the
// found order inside a group, and put folders last so that each folder's entry still follows
// its contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/SolidOrder.h"

namespace {

SourceItem Item(const char* name, bool directory = false) {
  SourceItem item;
  item.archiveName = name;
  item.directory = directory;
  return item;
}

TEST(SolidOrder, GroupsFilesByExtensionAndPutsFoldersLast) {
  const std::vector<SourceItem> items = {
      Item("app\\bin\\a.dll"),  Item("app\\readme.TXT"),   Item("app\\bin\\b.exe"),
      Item("app\\bin"),         Item("app\\c.dll"),        Item("app\\notes.txt"),
      Item("app\\Makefile"),    Item("app\\v1.2\\data"),   Item("app\\v1.2", true),
      Item("app\\.hidden"),     Item("app\\d.DLL"),        Item("app", true),
  };
  // "app\bin" is a file here. Names without an extension form one group: no dot, a leading
  // dot only, or a dot only in a folder's name.
  const std::vector<std::string> expected = {
      "app\\bin",          "app\\Makefile",   "app\\v1.2\\data", "app\\.hidden",
      "app\\bin\\a.dll", "app\\c.dll",      "app\\d.DLL",       "app\\bin\\b.exe",
      "app\\readme.TXT",  "app\\notes.txt",  "app\\v1.2",        "app",
  };
  std::vector<std::string> got;
  for (size_t i : SolidOrder(items)) got.push_back(items[i].archiveName);
  EXPECT_EQ(expected, got);
}

TEST(SolidOrder, WithinAnExtensionTextThenExecutablesThenBinaryThenPackedData) {
  const std::vector<SourceItem> items = {
      Item("a.bin"), Item("b.bin"), Item("c.bin"), Item("d.bin"), Item("e.bin"),
      Item("f"),     Item("g"),     Item("h.txt"), Item("x", true),
  };
  const std::vector<ContentKind> kinds = {
      ContentCompressed, ContentBinary, ContentExecutable, ContentText, ContentBinary,
      ContentBinary,     ContentText,   ContentText,       ContentText,
  };
  const std::vector<std::string> expected = {"g", "f", "d.bin", "c.bin", "b.bin",
                                             "e.bin", "a.bin", "h.txt", "x"};
  std::vector<std::string> got;
  for (size_t i : SolidOrder(items, kinds)) got.push_back(items[i].archiveName);
  EXPECT_EQ(expected, got);
}

TEST(SolidOrder, ContentKindFromTheFirstBytes) {
  struct Case {
    std::string head;
    ContentKind kind;
  } cases[] = {
      {"#include <stdio.h>\r\n\tint main(void);\n", ContentText},
      {"MZ\x90\x00\x03\x00\x00\x00", ContentExecutable},
      {std::string("\x7F" "ELF\x02\x01\x01\x00", 8), ContentExecutable},
      {"\x89PNG\r\n\x1A\n", ContentCompressed},
      {"PK\x03\x04\x14\x00", ContentCompressed},
      {std::string("\x1F\x8B\x08\x00", 4), ContentCompressed},
      {std::string("\xFD" "7zXZ\x00", 6), ContentCompressed},
      {std::string("text with one zero\0byte", 24), ContentBinary},
      {"\x01\x02\x03 many control bytes \x04\x05", ContentBinary},
      {"", ContentBinary},
      {"MZ", ContentExecutable},  // shorter than any header: the mark is enough
      {"M", ContentText},
  };
  for (const Case& c : cases) {
    const uint8_t* head = reinterpret_cast<const uint8_t*>(c.head.data());
    EXPECT_EQ(c.kind, ClassifyContent(head, c.head.size())) << c.head;
  }
}

}  // namespace
