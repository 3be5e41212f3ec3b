// Registered secrets are wiped when their owner ends and by WipeAllSecrets.
#include <gtest/gtest.h>

#include <cstring>

#include "crypt/SecureWipe.h"

namespace {

TEST(SecureWipe, ClearsTheWholeBuffer) {
  char buffer[128];
  std::memset(buffer, 'p', sizeof buffer);
  SecureWipe(buffer, sizeof buffer);
  for (char c : buffer) EXPECT_EQ(0, c);
  // A null pointer with a nonzero size must not crash.
  SecureWipe(nullptr, 10);  // ignored
}

TEST(SecureWipe, RegionsAreWipedByWipeAllAndWhenTheyEnd) {
  // Counts are taken relative to this, since other regions may already be registered.
  const size_t before = SecretRegionCount();
  char outer[16] = "outer secret";
  char survivor[16] = "stays";
  {
    SecretRegion a(outer, sizeof outer);
    char inner[16] = "inner secret";
    {
      SecretRegion b(inner, sizeof inner);
      EXPECT_EQ(before + 2, SecretRegionCount());
    }
    // b ended: inner wiped and unlisted, a still listed.
    EXPECT_EQ(0, inner[0]);
    EXPECT_EQ(before + 1, SecretRegionCount());
    WipeAllSecrets();
    // WipeAllSecrets zeroed outer while region a is still registered; refilling it shows the
    // destructor of a wipes it again.
    EXPECT_EQ(0, std::memcmp(outer, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    std::strcpy(outer, "again");
  }
  EXPECT_EQ(0, outer[0]);
  EXPECT_EQ(before, SecretRegionCount());
  // A buffer never registered is left alone by both wipes.
  EXPECT_STREQ("stays", survivor);
}

TEST(SecureWipe, RegionsEndInAnyOrder) {
  const size_t before = SecretRegionCount();
  char x[4] = "x", y[4] = "y", z[4] = "z";
  auto* a = new SecretRegion(x, sizeof x);
  auto* b = new SecretRegion(y, sizeof y);
  auto* c = new SecretRegion(z, sizeof z);
  // Destroying the middle region first must leave the other two registered.
  delete b;
  EXPECT_EQ(before + 2, SecretRegionCount());
  delete a;
  delete c;
  EXPECT_EQ(before, SecretRegionCount());
  // All three buffers were wiped, whatever order their regions ended in.
  EXPECT_EQ(0, x[0] | y[0] | z[0]);
}

}  // namespace
