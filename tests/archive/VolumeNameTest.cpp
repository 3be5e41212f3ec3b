// Next-volume names in both styles, their quirks, and names that cannot grow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "archive/VolumeName.h"
#include "platform/Types.h"

namespace {

struct NameCase {
  const char* from;
  bool extensionStyle;
  const char* to;  // null: no next name, the buffer is unchanged
};

const NameCase kCases[] = {
    // Extension style: the first volume is .kiv, .exe or .sfx, then k00, k01 ...
    {"setup.exe", true, "setup.k00"},
    {"setup.kiv", true, "setup.k00"},
    {"SETUP.EXE", true, "SETUP.k00"},
    {"setup.Sfx", true, "setup.k00"},
    {"setup", true, "setup.k00"},
    {"setup.", true, "setup.k00"},
    {"setup.k00", true, "setup.k01"},
    {"setup.k09", true, "setup.k10"},
    {"setup.k98", true, "setup.k99"},
    {"setup.k99", true, "setup.l00"},   // the carry reaches the first character
    {"setup.999", true, "setup.A00"},   // a first digit past 9 becomes A
    {"setup.z99", true, "setup.{00"},
    {"setup.txt", true, "setup.t00"},
    {"dir.v1\\setup", true, "dir.v1\\setup.k00"},  // the folder's dot is not the extension
    {"setup.[99", true, nullptr},       // would become a path separator
    // Number style: the last digit group of the final component before the extension.
    {"setup.part1.exe", false, "setup.part2.kiv"},
    {"setup.part1.kiv", false, "setup.part2.kiv"},
    {"setup.part9.kiv", false, "setup.part10.kiv"},
    {"setup.part09.kiv", false, "setup.part10.kiv"},
    {"setup.part99.kiv", false, "setup.part100.kiv"},
    {"setup.part10.kiv", false, "setup.part11.kiv"},
    {"set2up.part1.kiv", false, "set2up.part2.kiv"},
    {"v2\\setup.part3.kiv", false, "v2\\setup.part4.kiv"},
    {"setup1.kiv", false, "setup2.kiv"},
    // No digit in the final component: no number-style name (a folder's digit is not one).
    {"setup.exe", false, nullptr},
    {"v2\\setup.exe", false, nullptr},
};

TEST(VolumeName, TableOfNames) {
  for (const NameCase& c : kCases) {
    char name[kPathCapacity];
    std::strcpy(name, c.from);
    const bool ok = DeriveNextVolumeName(name, sizeof name, c.extensionStyle);
    if (c.to == nullptr) {
      EXPECT_FALSE(ok) << c.from;
      EXPECT_STREQ(name, c.from);
    } else {
      EXPECT_TRUE(ok) << c.from;
      EXPECT_STREQ(name, c.to) << c.from;
    }
  }
}

TEST(VolumeName, ChainOfExtensionNames) {
  char name[kPathCapacity] = "setup.exe";
  for (int i = 0; i <= 100; ++i) ASSERT_TRUE(DeriveNextVolumeName(name, sizeof name, true));
  EXPECT_STREQ(name, "setup.l00");  // k00 .. k99, then l00
}

TEST(VolumeName, NeverGrowsPastTheBuffer) {
  // ".kiv" appended to 1019 characters gives 1023: fits; to 1020 it would not.
  std::string fits(1019, 'a'), tooLong(1020, 'a');
  char name[kPathCapacity];
  std::strcpy(name, fits.c_str());
  EXPECT_TRUE(DeriveNextVolumeName(name, sizeof name, true));
  EXPECT_EQ(std::strlen(name), 1023u);
  std::strcpy(name, tooLong.c_str());
  EXPECT_FALSE(DeriveNextVolumeName(name, sizeof name, true));
  EXPECT_EQ(std::string(name), tooLong);

  // part9 -> part10 needs one more character.
  std::string numbered = std::string(1023 - 10, 'b') + ".part9.kiv";
  ASSERT_EQ(numbered.size(), 1023u);
  std::strcpy(name, numbered.c_str());
  EXPECT_FALSE(DeriveNextVolumeName(name, sizeof name, false));
  EXPECT_EQ(std::string(name), numbered);
  numbered = std::string(1022 - 10, 'b') + ".part9.kiv";
  std::strcpy(name, numbered.c_str());
  EXPECT_TRUE(DeriveNextVolumeName(name, sizeof name, false));
  EXPECT_EQ(std::strlen(name), 1023u);

  // "exe" -> "kiv" keeps the length; a small buffer bounds the appended extension too.
  char small[8] = "abcdefg";
  EXPECT_FALSE(DeriveNextVolumeName(small, sizeof small, true));
  EXPECT_STREQ(small, "abcdefg");
  char tiny[10] = "a.k99";
  EXPECT_TRUE(DeriveNextVolumeName(tiny, sizeof tiny, true));
  EXPECT_STREQ(tiny, "a.l00");
}

}  // namespace
