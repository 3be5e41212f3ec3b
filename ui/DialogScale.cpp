/*
 * Parses a table entry's two percent factors into a DialogScale, which ScaleDialogSize and
 * ScaleChild then apply to the dialog's size and to each child's rectangle.
 */
#include "ui/DialogScale.h"

#include <cstring>

namespace {

// Factors above this are taken as this: enough for any translation, small enough that
// sizes of a few thousand pixels times the factor stay far inside 32 bits.
constexpr int32_t kMaxScalePercent = 1000;

int32_t ReadFactor(const char* p) {
  int32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Returning as soon as the cap is passed keeps long digit runs from overflowing. "1500" reads
    // 1, 15, 150, then 1500 and gives 1000, while "12a" gives 12.
    if (value > kMaxScalePercent) return kMaxScalePercent;
  }
  return value;
}

int32_t Scaled(int32_t value, int32_t percent) {
  // The product is taken in 64 bits. The division truncates toward zero, so Scaled(-5, 120) is -6
  // and Scaled(333, 150) is 499.
  return static_cast<int32_t>(static_cast<int64_t>(value) * percent / 100);
}

}  // namespace

DialogScale ParseDialogScale(const char* entry) {
  DialogScale scale;
  const char* star = std::strchr(entry, '*');
  if (star == nullptr) return scale;
  scale.horizontal = ReadFactor(entry);
  scale.vertical = ReadFactor(star + 1);
  return scale;
}

ScaleRect ScaleDialogSize(const DialogScale& scale, int32_t clientWidth, int32_t clientHeight,
                          int32_t frameWidth, int32_t frameHeight) {
  ScaleRect size;
  size.width = Scaled(clientWidth, scale.horizontal) + frameWidth;
  size.height = Scaled(clientHeight, scale.vertical) + frameHeight;
  return size;
}

ScaleRect ScaleChild(const DialogScale& scale, const ScaleRect& child, int32_t dialogLeft,
                     int32_t dialogTop, const DialogFrame& frame) {
  ScaleRect placed;
  // For example, child left 250, dialog left 100 and frame width 10 give 145, which is 174 at 120
  // %.
  placed.left = Scaled(child.left - dialogLeft - frame.width / 2, scale.horizontal);
  placed.top = Scaled(child.top - dialogTop - frame.height, scale.vertical);
  // A width of 99 becomes 100 before scaling, giving 120 at 120 %.
  placed.width = Scaled(child.width + 1, scale.horizontal);
  placed.height = Scaled(child.height + 1, scale.vertical);
  return placed;
}
