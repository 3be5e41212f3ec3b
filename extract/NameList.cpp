/*
 * Appends each name pair to two end-to-end buffers and reads the pairs back in order through one
 * cursor per buffer, which Rewind and Clear set back to the start. A pair is stored whole or not
 * at all, so the two cursors stay in step.
 */
#include "extract/NameList.h"

#include <cstring>
#include "platform/StringUtil.h"

void NameList::Add(const char* name, const WideChar* wide) {
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  const size_t wideLength = wide != nullptr ? WideLen(wide) : 0;
  // Next hands names out into buffers of kPathCapacity units: a longer one could only be cut.
  if (length >= kPathCapacity || wideLength >= kPathCapacity) return;
  const size_t at = narrow.count;
  // A null name is stored as an empty string, so every pair has a terminator in each buffer and
  // Next can always step over one of each.
  narrow.Extend(length + 1);
  if (length > 0) std::memcpy(narrow.items + at, name, length);
  narrow.items[at + length] = 0;
  const size_t wideAt = wides.count;
  wides.Extend(wideLength + 1);
  if (wideLength > 0) std::memcpy(wides.items + wideAt, wide, wideLength * sizeof(WideChar));
  wides.items[wideAt + wideLength] = 0;
  ++itemCount;
}

void NameList::Rewind() {
  readNarrow = 0;
  readWide = 0;
}

bool NameList::Next(char* name, WideChar* wide) {
  // Stops when either buffer is used up.
  if (readNarrow >= narrow.count || readWide >= wides.count) return false;
  const size_t length = std::strlen(narrow.items + readNarrow);
  std::memcpy(name, narrow.items + readNarrow, length + 1);
  readNarrow += length + 1;
  const size_t wideLength = WideLen(wides.items + readWide);
  // A null wide buffer still moves the wide cursor past its name, so the next call reads the next
  // pair.
  if (wide != nullptr) std::memcpy(wide, wides.items + readWide, (wideLength + 1) * sizeof(WideChar));
  readWide += wideLength + 1;
  return true;
}

void NameList::Clear() {
  narrow.Clear();
  wides.Clear();
  itemCount = 0;
  Rewind();
}
