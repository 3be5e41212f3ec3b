// The Win32 backend of the path, name, string and code-page routines (run under Wine with
// code page 936, so the system's own lead-byte table is double-byte here).
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "platform/TimeStamp.h"
#include "platform/Wildcard.h"

namespace {

// Replaces the process DBCS table with the one BuildDbcsTable makes and puts the saved table back
// afterwards, so other tests keep theirs.
class BuiltTable : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = processDbcsTable;
    BuildDbcsTable();
  }
  void TearDown() override { SetDbcsTable(saved); }
  DbcsTable saved;
};

// Adds a fresh folder under the system temp folder, named after the test; leftovers from an
// earlier run are removed first, and all handling of the folder goes through wide names.
class ScratchFolder : public BuiltTable {
 protected:
  void SetUp() override {
    BuiltTable::SetUp();
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // GetTempPathA ends its result with a backslash, so the name is appended directly.
    root = std::string(temp) + "kivpname_" + info->name();
    wideRoot = WideOf(root);
    Remove(wideRoot);
    ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<LPCWSTR>(wideRoot.c_str()), nullptr));
  }
  void TearDown() override {
    Remove(wideRoot);
    BuiltTable::TearDown();
  }
  // Converts through ToWide with the active table; EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  static std::u16string WideOf(const std::string& narrow) {
    WideChar out[kPathCapacity];
    EXPECT_TRUE(ToWide(narrow.c_str(), out, kPathCapacity));
    return std::u16string(out);
  }
  // Removes a folder tree (files made read-only included).
  static void Remove(const std::u16string& path) {
    LPCWSTR p = reinterpret_cast<LPCWSTR>(path.c_str());
    DWORD attributes = GetFileAttributesW(p);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Attributes are cleared first, so read-only entries can be deleted.
    SetFileAttributesW(p, FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileW(p);
      return;
    }
    WIN32_FIND_DATAW data;
    std::u16string mask = path + u"\\*";
    HANDLE h = FindFirstFileW(reinterpret_cast<LPCWSTR>(mask.c_str()), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
        // "." and ".." are skipped, since recursing into them would never end.
        if (name != u"." && name != u"..") Remove(path + u"\\" + name);
      } while (FindNextFileW(h, &data));
      FindClose(h);
    }
    RemoveDirectoryW(p);
  }
  std::string root;
  std::u16string wideRoot;
};

}  // namespace

TEST_F(BuiltTable, SystemTableOfCodePage936) {
  // Every check in this fixture depends on code page 936 being active.
  ASSERT_EQ(GetACP(), 936u) << "the Wine prefix of the test run uses code page 936";
  EXPECT_TRUE(IsDbcsActive());
  EXPECT_TRUE(IsLeadByte('\x81'));
  EXPECT_TRUE(IsLeadByte('\xFE'));
  EXPECT_FALSE(IsLeadByte('\x80'));
  EXPECT_FALSE(IsLeadByte('A'));
}

TEST_F(BuiltTable, TrailByteBackslashIsOneCharacterForTheSystemToo) {
  // 0x81 0x5C is one character of code page 936; the walks and the system agree.
  const char* name = "dir\\\x81\\";
  WideChar wide[8];
  ASSERT_TRUE(ToWide(name, wide, 8));
  EXPECT_EQ(WideLen(wide), 5u);
  EXPECT_EQ(wide[3], u'\\');
  EXPECT_NE(wide[4], u'\\');
  EXPECT_EQ(NameOfPath(name), name + 4);
  EXPECT_STREQ(StripUnsafePrefix("\\\\s\x81\\v\\share\\f"), "f");
}

TEST_F(BuiltTable, AnsiConversions) {
  const char* gbk = "\xD6\xD0\xCE\xC4";  // 中文
  WideChar wide[8];
  ASSERT_TRUE(ToWide(gbk, wide, 8));
  EXPECT_EQ(wide[0], 0x4E2D);
  EXPECT_EQ(wide[1], 0x6587);
  EXPECT_EQ(wide[2], 0);
  char back[8];
  ASSERT_TRUE(ToNarrow(wide, back, sizeof back));
  EXPECT_STREQ(back, gbk);
  // Four bytes plus the terminator need five; with 4 the call fails and leaves an empty string.
  EXPECT_FALSE(ToNarrow(wide, back, 4));  // four bytes and the terminator
  EXPECT_EQ(back[0], 0);
  // Two units cannot hold two characters plus the terminator.
  EXPECT_FALSE(ToWide(gbk, wide, 2));
  // The OEM code page of this system is 936 as well.
  char oem[16];
  ASSERT_TRUE(OemToAnsi(gbk, oem, sizeof oem));
  EXPECT_STREQ(oem, gbk);
  ASSERT_TRUE(AnsiToOem(gbk, oem, sizeof oem));
  EXPECT_STREQ(oem, gbk);
  char same[16] = "abc\xD6\xD0";
  // Source and destination are the same buffer: conversion in place.
  ASSERT_TRUE(OemToAnsi(same, same, sizeof same));
  EXPECT_STREQ(same, "abc\xD6\xD0");
  // Fails, as ToNarrow did, for want of room for the terminator.
  EXPECT_FALSE(OemToAnsi(gbk, oem, 4));
  EXPECT_STREQ(OemToAnsiShared("x.txt"), "x.txt");
  EXPECT_EQ(UpperOemChar('f'), 'F');
}

TEST(PathWin32, PortableUtfMatchesTheSystem) {
  const char* utf8 = "A\xE4\xB8\xAD\xF0\x9F\x98\x80";
  WideChar ours[8];
  WCHAR system[8];
  // Our converter and the system's must give the same units for ASCII and for multi-byte
  // sequences.
  ASSERT_TRUE(Utf8ToUtf16(utf8, ours, 8));
  ASSERT_NE(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, system, 8), 0);
  EXPECT_EQ(std::u16string(ours), std::u16string(reinterpret_cast<const char16_t*>(system)));
}

TEST(PathWin32, CompareNoCaseThroughTheSystem) {
  EXPECT_EQ(CompareNoCase("ReadMe.TXT", "readme.txt"), 0);
  // Case is ignored in the order too: "a" sorts before "B" although 'a' (0x61) is above 'B' (0x42)
  // as bytes.
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_EQ(CompareNoCase("", ""), 0);
  EXPECT_LT(CompareNoCase("", "a"), 0);
  EXPECT_EQ(CompareNoCaseN("abcX", "ABCY", 3), 0);
  // "ab" ends before 3 characters, so its terminator is compared as the third and the strings
  // differ.
  EXPECT_NE(CompareNoCaseN("ab", "abc", 3), 0);
  EXPECT_EQ(UpperAnsiChar('q'), 'Q');
  EXPECT_TRUE(WildcardMatch("*.TXT", "a.txt"));
  // '*' matches across a backslash.
  EXPECT_TRUE(MaskMatches("*", "Dir\\File"));
  EXPECT_FALSE(MaskMatches("*", "Dir\\__KIV_cmt"));
}

TEST_F(ScratchFolder, ChainAndOneDirectory) {
  std::string chain = root + "\\a\\b\\c\\";
  // The trailing separator makes all three folders.
  EXPECT_EQ(CreateDirectoryChain(chain.c_str(), nullptr, false), CreateDirOk);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes((root + "\\a\\b\\c").c_str())));
  // An existing folder is a plain failure, a missing parent is CreateDirNoParent.
  EXPECT_EQ(CreateOneDirectory((root + "\\a").c_str(), nullptr, 0), CreateDirFailed);
  EXPECT_EQ(CreateOneDirectory((root + "\\none\\x").c_str(), nullptr, 0), CreateDirNoParent);
  // With skip-last, the last part is taken as a file name and is not created.
  CreateDirectoryChain((root + "\\d\\e\\file.txt").c_str(), nullptr, true);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes((root + "\\d\\e").c_str())));
  EXPECT_FALSE(PathExists((root + "\\d\\e\\file.txt").c_str()));
}

TEST_F(ScratchFolder, WideChainWithNamesOutsideTheAnsiCodePage) {
  // U+00E9 and U+0436 have no form in code page 936's single bytes; U+3042 is hiragana.
  std::u16string probe = wideRoot + u"\\\x3042probe";
  if (!CreateDirectoryW(reinterpret_cast<LPCWSTR>(probe.c_str()), nullptr)) {
    // Wine stores such names only under a UTF-8 Unix locale of the language.
    GTEST_SKIP() << "this system cannot store names outside its code page";
  }
  std::u16string wide = wideRoot + u"\\\x00E9t\x00E9\\\x3042\\file";
  // The narrow name is empty; the wide one decides what is made.
  CreateDirectoryChain("", wide.c_str(), true);
  std::u16string folder = wideRoot + u"\\\x00E9t\x00E9\\\x3042";
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes("", folder.c_str())));
  // The narrow name is ignored when a wide one is given.
  EXPECT_TRUE(PathExists("nonexistent-narrow-name", folder.c_str()));
  std::u16string sub = folder + u"\\\x0436";
  EXPECT_EQ(CreateOneDirectory("", sub.c_str(), 0), CreateDirOk);
  EXPECT_TRUE(IsDirectoryAttr(GetAttributes("", sub.c_str())));
}

TEST_F(ScratchFolder, AttributesAndDeletion) {
  std::string file = root + "\\f.txt";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(SetAttributes(file.c_str(), nullptr, FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(GetAttributes(file.c_str()) & kAttrReadOnly, 0u);
  // The read-only attribute blocks deletion; DeleteOneFile does not clear it.
  EXPECT_FALSE(DeleteOneFile(file.c_str()));  // read-only
  ASSERT_TRUE(SetAttributes(file.c_str(), nullptr, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteOneFile(file.c_str()));
  EXPECT_FALSE(PathExists(file.c_str()));
  EXPECT_EQ(GetAttributes(file.c_str()), kInvalidAttributes);
}

TEST_F(ScratchFolder, DirectoryTimes) {
  std::string folder = root + "\\t";
  ASSERT_EQ(CreateOneDirectory(folder.c_str(), nullptr, 0), CreateDirOk);
  FileStamp modified;
  modified.FromDos((26u << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5) | 10u);
  FileStamp unset;
  // The access time is left unset, so only the write time is compared.
  SetDirectoryTimes(folder.c_str(), &modified, &unset, nullptr);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA(folder.c_str(), GetFileExInfoStandard, &data));
  // Joins the two FILETIME halves into one 64-bit count.
  FileTime written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
  EXPECT_EQ(written, modified.ToFileTime());
  // A folder that does not exist is passed over without an error.
  SetDirectoryTimes((root + "\\none").c_str(), &modified, nullptr, nullptr);
}

TEST_F(ScratchFolder, FullPath) {
  char out[kPathCapacity];
  std::string source = root + "\\a\\..\\b";
  ASSERT_TRUE(FullPathOf(source.c_str(), out, sizeof out));
  // root\a\..\b folds to root\b.
  EXPECT_EQ(std::string(out), root + "\\b");
  char small[4];
  // The full path of "ab" does not fit in 4 bytes, and the buffer is left holding the source.
  EXPECT_FALSE(FullPathOf("ab", small, sizeof small));
  EXPECT_STREQ(small, "ab");
}
