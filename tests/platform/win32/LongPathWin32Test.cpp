// Paths past the classic length limit on Windows: the extended form built for them, and the
// file-system wrappers, DiskFile and the directory scan working on a file 14 folders and about
// 480 characters below the current folder, by narrow and by wide name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../FileTestSupport.h"
#include "platform/DirScan.h"
#include "platform/FileSystem.h"
#include "platform/TimeStamp.h"
#include "platform/win32/ExtendedPath.h"
#include "run/DiskFile.h"

namespace {

using filetest::FileTest;

// Copies each byte into one UTF-16 unit; right only for ASCII.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Gives the extended path as ASCII, with '#' for units above 0x7F, or "<ordinary>" when
// ExtendedPathOf declines and the plain call is to be used.
std::string Extended(const char* name, const WideChar* wide) {
  WideChar out[kExtendedPathCapacity];
  if (!ExtendedPathOf(name, wide, out)) return "<ordinary>";
  std::string ascii;
  for (const WideChar* p = out; *p != 0; ++p) ascii += *p < 0x80 ? static_cast<char>(*p) : '#';
  return ascii;
}

struct ExtendedCase {
  const char* what;
  std::string name;
  std::string expected;
};

TEST(ExtendedPathTest, LongFullPathsTakeThePrefixShortOnesTheOrdinaryCall) {
  // a300 is made of 'x' despite its name.
  const std::string a244(244, 'a'), a245(245, 'a'), a300(300, 'x');
  const ExtendedCase cases[] = {
      {"247 units: ordinary", "C:\\" + a244, "<ordinary>"},
      {"248 units: extended", "C:\\" + a245, "\\\\?\\C:\\" + a245},
      {"short", "C:\\dir\\file.txt", "<ordinary>"},
      {"dots and slashes resolved", "C:/one/./two/../" + a300, "\\\\?\\C:\\one\\" + a300},
      {"share", "\\\\server\\share\\" + a300, "\\\\?\\UNC\\server\\share\\" + a300},
      {"already extended", "\\\\?\\C:\\" + a300, "<ordinary>"},
      {"device", "\\\\.\\COM1", "<ordinary>"},
      {"empty", "", "<ordinary>"},
  };
  for (const ExtendedCase& c : cases) {
    // Each case is checked twice, once by narrow name and once by the same name widened.
    EXPECT_EQ(Extended(c.name.c_str(), nullptr), c.expected) << c.what << " (narrow)";
    const std::u16string wide = Widen(c.name);
    EXPECT_EQ(Extended(nullptr, reinterpret_cast<const WideChar*>(wide.c_str())), c.expected)
        << c.what << " (wide)";
  }
}

TEST(ExtendedPathTest, TheWideNameRulesOverTheNarrowOne) {
  // The wide name is long while the narrow one is short, and the result follows the wide name.
  const std::u16string wide = u"C:\\" + std::u16string(300, u'\x4E2D') + u"\\f";
  WideChar out[kExtendedPathCapacity];
  ASSERT_TRUE(ExtendedPathOf("C:\\short", reinterpret_cast<const WideChar*>(wide.c_str()), out));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)),
            u"\\\\?\\C:\\" + std::u16string(300, u'\x4E2D') + u"\\f");
  // A narrow name in code page 936 is converted: 0xD6D0 is U+4E2D.
  std::string narrow = "C:\\";
  // Each two-byte pair becomes one unit of the result, as the expected string shows.
  for (int i = 0; i < 300; ++i) narrow += "\xD6\xD0";
  ASSERT_TRUE(ExtendedPathOf(narrow.c_str(), nullptr, out));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)),
            u"\\\\?\\C:\\" + std::u16string(300, u'\x4E2D'));
}

TEST(ExtendedPathTest, ARelativeNameCountsWithTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is saved here and restored at the end.
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
  const std::string a200(200, 'b'), a240(240, 'b');
  // "C:\windows\" is 11 units: 200 more stay below the limit, 240 more reach it.
  EXPECT_EQ(Extended(a200.c_str(), nullptr), "<ordinary>");
  EXPECT_EQ(Extended(a240.c_str(), nullptr), "\\\\?\\C:\\windows\\" + a240);
  SetCurrentDirectoryW(saved);
}

class LongPathTest : public FileTest {
 protected:
  // Builds a relative path 14 levels deep. Each level is "folder-NN-" plus 22 letters, 32
  // characters, so 14 × 32 + 13 separators = 461, and "\file-at-the-bottom.txt" adds 23, giving
  // 484.
  void SetUp() override {
    FileTest::SetUp();
    GetCurrentDirectoryW(MAX_PATH, saved);
    // Relative names must resolve inside the scratch folder, so its length counts toward the
    // limit.
    ASSERT_TRUE(SetCurrentDirectoryA(dir.string().c_str()));
    for (int i = 1; i <= 14; ++i) {
      folder += (i > 1 ? "\\" : "") + std::string("folder-") + (i < 10 ? "0" : "") +
                std::to_string(i) + "-abcdefghijklmnopqrstuv";
    }
    file = folder + "\\file-at-the-bottom.txt";
  }
  void TearDown() override {
    SetCurrentDirectoryW(saved);
    // The scratch folder's removal cannot reach this deep: remove the chain first.
    std::wstring full = L"\\\\?\\" + dir.wstring() + L"\\" + std::wstring(folder.begin(), folder.end());
    DeleteFileW((full + L"\\file-at-the-bottom.txt").c_str());
    // Removes the deepest folder and cuts off the last part, going up the chain; it stops once the
    // path is no longer than the 4-unit prefix plus the scratch folder.
    for (;;) {
      RemoveDirectoryW(full.c_str());
      const size_t cut = full.rfind(L'\\');
      if (cut == std::wstring::npos || full.size() <= 4 + dir.wstring().size()) break;
      full.resize(cut);
    }
    FileTest::TearDown();
  }
  // The file's bytes read by the system through a path the test builds itself.
  std::string ReadBack() const {
    // Opened through a path the test prefixes itself, so the check does not depend on the code
    // under test.
    const std::wstring full = L"\\\\?\\" + dir.wstring() + L"\\" + std::wstring(file.begin(), file.end());
    HANDLE h = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<cannot open>";
    char buffer[64];
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got);
  }
  wchar_t saved[MAX_PATH];
  std::string folder, file;
};

TEST_F(LongPathTest, AFileFourHundredEightyCharactersDeepIsMadeReadAndRemovedByNarrowName) {
  ASSERT_EQ(file.size(), 484u);
  // With skip-last, all 14 folders are made but not the file.
  EXPECT_EQ(CreateDirectoryChain(file.c_str(), nullptr, true), CreateDirOk);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(folder.c_str())));
  {
    DiskFile out;
    ASSERT_TRUE(out.CreateNew(file.c_str()));
    out.Write("deep data\r\n", 11);
    EXPECT_TRUE(out.Close());
  }
  EXPECT_EQ(ReadBack(), "deep data\r\n");
  EXPECT_TRUE(SetAttributes(file.c_str(), nullptr, kAttrReadOnly));
  // Masking both bits checks that read-only is set and directory is clear.
  EXPECT_EQ(GetAttributes(file.c_str()) & (kAttrReadOnly | kAttrDirectory), kAttrReadOnly);
  FoundFile found;
  ASSERT_TRUE(FindOne(file.c_str(), nullptr, found));
  // The name found is the relative name exactly as it was passed in.
  EXPECT_STREQ(found.name, file.c_str());
  EXPECT_EQ(found.size, 11u);
  FileStamp stamp;
  stamp.FromDos(0x5A8C3000);  // 2025-04-12 06:00:00
  SetDirectoryTimes(folder.c_str(), &stamp, nullptr, nullptr);
  FoundFile deepest;
  ASSERT_TRUE(FindOne(folder.c_str(), nullptr, deepest));
  EXPECT_EQ(deepest.rawModified, stamp.ToFileTime());
  // Read-only is cleared first so the delete can go through.
  EXPECT_TRUE(SetAttributes(file.c_str(), nullptr, 0));
  EXPECT_TRUE(DeleteOneFile(file.c_str()));
  EXPECT_FALSE(PathExists(file.c_str()));
}

TEST_F(LongPathTest, TheWideNameReachesAsDeep) {
  // Two wide-only folder parts are added below the 14-level chain.
  const std::u16string wideFolder = Widen(folder) + u"\\\x4E2D\x6587";
  const std::u16string wideFile = wideFolder + u"\\\x8BF4\x660E.txt";
  const auto* wf = reinterpret_cast<const WideChar*>(wideFile.c_str());
  EXPECT_EQ(CreateDirectoryChain("unused", wf, true), CreateDirOk);
  {
    DiskFile out;
    ASSERT_TRUE(out.CreateNew(nullptr, wf));
    out.Write("wide", 4);
    EXPECT_TRUE(out.Close());
  }
  DiskFile in;
  ASSERT_TRUE(in.OpenExisting(nullptr, wf));
  char buffer[8];
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 4);
  in.Close();
  EXPECT_TRUE(PathExists(nullptr, wf));
  EXPECT_TRUE(DeleteOneFile(nullptr, wf));
  EXPECT_FALSE(PathExists(nullptr, wf));
  const auto* wd = reinterpret_cast<const WideChar*>(wideFolder.c_str());
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes(nullptr, wd)));
  // Removed here by hand with the prefix: TearDown's walk starts at the 14th folder and could not
  // remove it while this subfolder was still inside.
  RemoveDirectoryW((L"\\\\?\\" + dir.wstring() + L"\\" +
                    std::wstring(wideFolder.begin(), wideFolder.end())).c_str());
}

}  // namespace
