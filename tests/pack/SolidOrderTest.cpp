// Solid archives group files by extension, keep the found order inside a group, and put
// folders last so that each folder's entry still follows its contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pack/SolidOrder.h"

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

}  // namespace
