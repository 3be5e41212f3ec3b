// IsSafeFileName and SanitizeFileName: which characters a created name may hold.
#include <gtest/gtest.h>
#include <cstdio>
#include "platform/PathRules.h"
#include "tests/platform/DbcsTestScope.h"

TEST(NameRules, IsSafeFileName) {
  SingleByteScope single;
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"a:b:c", false},  // colon at index 3
      {"ab:", false},    // colon at index 2
      {"C:name", true},  // drive colon
      {"a|b", false},
      {"a\tb", false},
      {"\x1F", false},
      {"", false},
      {"a?b", false},
      {"a*b", false},
      {"a<b", false},
      {"a>b", false},
      {"a\"b", false},
      {"dir\\sub/file.txt", true},
      {"\x7F\x80\xFF", true},
      // Device names are not a matter of the name's characters: a name that opens a device
      // is caught when the file is opened.
      {"CON", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
}

TEST(NameRules, IsSafeFileNameDoubleByte) {
  DbcsScope cp936(936);
  // Control characters are looked for in lead positions only...
  EXPECT_TRUE(IsSafeFileName("\x81\x01"));
  // ...the six forbidden characters in every byte.
  EXPECT_FALSE(IsSafeFileName("\x81|"));
  // A colon that is a trail byte is not a colon.
  EXPECT_TRUE(IsSafeFileName("ab\x81:"));
}

TEST(NameRules, SanitizeFileName) {
  SingleByteScope single;
  struct Case {
    const char* name;
    bool strict;
    const char* result;
  } cases[] = {
      {"a?b*c<d", false, "a_b_c<d"},
      {"a?b*c<d", true, "a_b_c_d"},
      {"C:a:b", false, "C:a_b"},
      {"C:a:b", true, "C:a_b"},
      {"ab:", false, "ab_"},
      {"a\x01|\">", true, "a____"},
      {"a\x01|\">", false, "a\x01|\">"},
      {"\x81?", true, "\x81_"},
  };
  for (const auto& c : cases) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", c.name);
    SanitizeFileName(buffer, c.strict);
    EXPECT_STREQ(buffer, c.result) << c.name << (c.strict ? " strict" : " lenient");
    if (c.strict) {
      EXPECT_TRUE(IsSafeFileName(buffer)) << c.name;
    }
  }
}

TEST(NameRules, SanitizeLeavesTrailBytesAlone) {
  DbcsScope cp936(936);
  char buffer[] = "\x81?a?";
  SanitizeFileName(buffer, true);
  EXPECT_STREQ(buffer, "\x81?a_");
}
