// The decoder's side of filters: one slot per filter number, and the records waiting for their
// window range.
#pragma once
#include <cstdint>

#include "unpack/FilterMachine.h"

struct FilterSlot {
  FilterProgram program;  // the prepared commands; records of the slot share them
  uint32_t useCount = 0;  // 0 when created, +1 for every later record naming the slot
};

struct PendingFilter {
  uint32_t blockStart = 0;   // window position where the range starts
  uint32_t blockLength = 0;  // length of the range
  uint32_t useCount = 0;     // the slot's use count when the record arrived
  bool nextWindow = false;   // the range lies one window lap ahead: skip it once
  FilterProgram program;     // own registers, global and static data; the slot's commands
};
