// The arithmetic of a dialog's rescaling by its translation table: a dialog's entry for the
// empty text holds "H*V", the horizontal and vertical factors in percent ("120*100" widens
// the dialog and every control to 120 %, heights unchanged). Kept apart from the windows so
// that the rule is tested on every platform.
#pragma once
#include <cstdint>

struct DialogScale {
  int32_t horizontal = 100;  // percent
  int32_t vertical = 100;
  bool Applies() const { return horizontal != 100 || vertical != 100; }
};

// Rectangles as position and size, in pixels.
struct ScaleRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The factors of an entry: the decimal numbers before and after its first '*'. Without a
// '*' both stay 100. Each number is read as far as it has digits (none reads as 0) and is
// limited to 1000 %, so that a hostile table cannot blow a dialog up past the screen or
// overflow the size arithmetic.
DialogScale ParseDialogScale(const char* entry);

// Frame sizes of the dialog as its window and client rectangles give them.
struct DialogFrame {
  int32_t width = 0;   // window width + 1 - client width
  int32_t height = 0;  // window height + 1 - client height, less the system's dialog frame
};

// The dialog's own new size: its client size scaled, plus the frame.
ScaleRect ScaleDialogSize(const DialogScale& scale, int32_t clientWidth, int32_t clientHeight,
                          int32_t frameWidth, int32_t frameHeight);

// A child's new place inside the dialog, from its screen rectangle and the dialog's window
// rectangle read before the dialog was resized. Integer divisions truncate toward zero.
ScaleRect ScaleChild(const DialogScale& scale, const ScaleRect& childOnScreen,
                     int32_t dialogLeft, int32_t dialogTop, const DialogFrame& frame);
