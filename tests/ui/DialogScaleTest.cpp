#include "ui/DialogScale.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogScale, EntryGivesTheFactorsAroundTheStar) {
  struct Case {
    const char* entry;
    int32_t horizontal;
    int32_t vertical;
    bool applies;
  };
  const Case cases[] = {
      {"", 100, 100, false},            // no entry: the built-in size
      {"120", 100, 100, false},         // no star: not a scale entry
      {"120*100", 120, 100, true},
      {"100*100", 100, 100, false},
      {"80*125", 80, 125, true},
      {"*", 0, 0, true},                // numbers without digits read as 0
      {"12x*7", 12, 7, true},           // a number ends at its first other character
      {"150*90*70", 150, 90, true},     // the first star counts
      {"99999999999*5", 1000, 5, true}, // no overflow: capped at 1000 %
  };
  for (const Case& c : cases) {
    const DialogScale scale = ParseDialogScale(c.entry);
    EXPECT_EQ(scale.horizontal, c.horizontal) << c.entry;
    EXPECT_EQ(scale.vertical, c.vertical) << c.entry;
    EXPECT_EQ(scale.Applies(), c.applies) << c.entry;
  }
}

TEST(DialogScale, OnlyTheClientPartOfADialogGrows) {
  struct Case {
    const char* entry;
    int32_t width;
    int32_t height;
  };
  // Client 520 x 390 inside a frame of 8 x 31.
  const Case cases[] = {
      {"120*100", 632, 421},  // 624 + 8; the height as it was
      {"80*125", 424, 518},   // 416 + 8; 487.5 cut to 487, + 31
      {"100*100", 528, 421},  // the frame is added back unchanged
  };
  for (const Case& c : cases) {
    const ScaleRect size = ScaleDialogSize(ParseDialogScale(c.entry), 520, 390, 8, 31);
    EXPECT_EQ(size.width, c.width) << c.entry;
    EXPECT_EQ(size.height, c.height) << c.entry;
  }
}

TEST(DialogScale, ChildPositionsAreTakenInsideTheFrameAndScaled) {
  const DialogScale scale = ParseDialogScale("120*100");
  DialogFrame frame;
  frame.width = 7;    // half of it, 3, is the left border
  frame.height = 26;  // caption and top border
  // A button at screen (403, 462), 81 x 21, in a dialog whose window starts at (50, 100).
  const ScaleRect child{403, 462, 81, 21};
  const ScaleRect placed = ScaleChild(scale, child, 50, 100, frame);
  EXPECT_EQ(placed.left, 420);   // 350 inside the frame, at 120 %
  EXPECT_EQ(placed.top, 336);    // 462 - 100 - 26: tops unchanged
  EXPECT_EQ(placed.width, 98);   // 82 at 120 % is 98.4
  EXPECT_EQ(placed.height, 22);  // 21 and the one pixel the rectangle leaves out
}

TEST(DialogScale, DivisionsTruncateTowardZero) {
  DialogScale scale;
  scale.horizontal = 50;
  scale.vertical = 50;
  // A child left of the client area (negative offset) rounds toward zero, not down.
  const ScaleRect placed = ScaleChild(scale, ScaleRect{10, 10, 0, 0}, 13, 10, DialogFrame{});
  EXPECT_EQ(placed.left, -1);  // -3 * 50 / 100 = -1.5 -> -1
  EXPECT_EQ(placed.top, 0);
}

}  // namespace
