// The Path value as a folder, and the registry value name that remembers the destination.
#include <gtest/gtest.h>

#include <string>

#include "app/DestinationRules.h"
#include "platform/Types.h"

namespace {

// Each case names the value, the program folder, and the expected joined path.
struct PathCase {
  const char* value;
  const char* programFolder;  // null: the registry could not be read
  const char* path;
};

const PathCase kPathCases[] = {
    {"Demo App", "C:\\Program Files", "C:\\Program Files\\Demo App"},
    {"Demo App", "C:\\Program Files\\", "C:\\Program Files\\Demo App"},
    {"\"Demo App\"", "C:\\Program Files", "C:\\Program Files\\Demo App"},
    {"\"Demo App", "C:\\Program Files", "C:\\Program Files\\Demo App"},
    {"Demo App\"", "C:\\Program Files", "C:\\Program Files\\Demo App"},
    {"Vendor\\Tool", "D:\\Apps", "D:\\Apps\\Vendor\\Tool"},
    {"Demo App", nullptr, "Demo App"},
    {"Demo App", "", "Demo App"},
    {".\\sub", "C:\\Program Files", "sub"},
    {"\".\\sub dir\"", "C:\\Program Files", "sub dir"},
    {"\\Tools", "C:\\Program Files", "\\Tools"},
    {"E:\\Games\\X", "C:\\Program Files", "E:\\Games\\X"},
    {"E:rel", "C:\\Program Files", "E:rel"},
    {"", "C:\\Program Files", "C:\\Program Files\\"},
};

TEST(DestinationRules, DefaultPathFromValue) {
  for (const PathCase& c : kPathCases) {
    char path[kPathCapacity];
    // Every case here must be accepted; only over-long values make ComputeDefaultPath return
    // false.
    ASSERT_TRUE(ComputeDefaultPath(c.value, c.programFolder, path)) << c.value;
    EXPECT_STREQ(path, c.path) << c.value;
  }
}

TEST(DestinationRules, LongValues) {
  char path[kPathCapacity];
  const std::string folder = "C:\\Program Files";
  // The joined path must stay below 1023 characters, else the program folder alone remains.
  const std::string fits(1022 - folder.size() - 1, 'n');
  ASSERT_TRUE(ComputeDefaultPath(fits.c_str(), folder.c_str(), path));
  EXPECT_EQ(std::string(path), folder + "\\" + fits);
  const std::string over = fits + "n";
  ASSERT_TRUE(ComputeDefaultPath(over.c_str(), folder.c_str(), path));
  EXPECT_EQ(std::string(path), folder + "\\");
  // A value of 1024 characters or more (after its opening quote) is ignored.
  const std::string ignored(1024, 'v');
  // The limit counts after an opening quote: a quote plus 1024 characters is refused, and a quote
  // plus 1023 is accepted.
  EXPECT_FALSE(ComputeDefaultPath(ignored.c_str(), folder.c_str(), path));
  EXPECT_FALSE(ComputeDefaultPath(("\"" + ignored).c_str(), nullptr, path));
  EXPECT_TRUE(ComputeDefaultPath(("\"" + ignored.substr(1)).c_str(), nullptr, path));
}

// Each colon, backslash and slash becomes one percent sign, so a drive colon followed by a
// backslash gives two.
TEST(DestinationRules, RememberedValueName) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Demo App", "C%%Program Files%Demo App"},
      {"sub/dir", "sub%dir"},
      {"\\\\srv\\share", "%%srv%share"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char name[kPathCapacity];
    ASSERT_TRUE(RememberedValueName(c.path, name)) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

}  // namespace
