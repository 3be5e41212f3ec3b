// A growable list of NUL-terminated narrow names kept end to end in one buffer, each paired
// with a wide name (empty when none). Used for the masks and the archives of a request.
#pragma once
#include <cstddef>
#include <cstdint>
#include "run/GrowArray.h"
#include "platform/Types.h"

class NameList {
 public:
  NameList() = default;
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  // Appends a name (wide may be null). Running out of memory ends the run (OutOfMemory).
  void Add(const char* name, const WideChar* wide = nullptr);
  void Rewind();
  // Copies the next names into caller buffers of kPathCapacity units (wide may be null);
  // false when there is none. A name is stored only when it fits, so it is never cut here.
  bool Next(char* name, WideChar* wide);
  size_t Count() const { return itemCount; }
  void Clear();

 private:
  GrowArray<char> narrow;       // name, NUL, name, NUL, ...
  GrowArray<WideChar> wides;    // the paired wide names, each NUL-terminated
  size_t itemCount = 0;
  size_t readNarrow = 0;
  size_t readWide = 0;
};
