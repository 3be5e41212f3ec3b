// The PPM packer's repeat finder: longest repeat, the data's end, the minimum length.
#include <gtest/gtest.h>

#include <string>

#include "pack/PpmMatchFinder.h"

namespace {

TEST(PpmMatchFinder, Cases) {
  // Each of the 64 bytes occurs once in unit, so the only repeats are copies of a whole unit.
  const std::string unit = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-";  // 64
  const struct {
    const char* name;
    std::string data;
    size_t pos;
    uint32_t minLength;
    uint32_t length;    // 0: none
    uint32_t distance;
  } cases[] = {
      // the repeat runs to the last byte of the data
      {"to the end", unit + unit, 64, 32, 64, 64},
      {"shorter than asked", unit + unit.substr(0, 40), 64, 48, 0, 0},
      {"longest of two", unit + "#" + unit.substr(0, 50) + unit + "!", 115, 32, 64, 115},
      {"capped at 287", std::string(unit + unit + unit + unit + unit + unit), 64, 32, 287, 64},
      {"overlapping repeat", std::string(300, 'x') + "y", 2, 32, 287, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.data.data());
    PpmMatchFinder finder;
    finder.Reset(bytes, c.data.size());
    // Only the positions before pos enter the finder, so any repeat must start earlier.
    for (size_t i = 0; i < c.pos; ++i) finder.Insert(i);
    uint32_t distance = 0;
    uint32_t length = finder.Find(c.pos, c.minLength, 287, distance);
    EXPECT_EQ(c.length, length);
    if (c.length) {
      EXPECT_EQ(c.distance, distance);
      // Checks the reported length and distance against the bytes themselves, including
      // overlapping copies such as distance 1.
      EXPECT_EQ(0, c.data.compare(c.pos, length, c.data, c.pos - distance, length));
    }
  }
}

}  // namespace
