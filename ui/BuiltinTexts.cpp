#include "ui/BuiltinTexts.h"

namespace {

struct BuiltinString {
  uint32_t id;
  const char* text;
};

const BuiltinString kBuiltinStrings[] = {
#include "StringTable.inc"
};

}  // namespace

const char* BuiltinText(uint32_t id) {
  // Sorted by id; a plain walk is enough for 40 entries.
  for (const BuiltinString& s : kBuiltinStrings) {
    if (s.id == id) return s.text;
    if (s.id > id) break;
  }
  return nullptr;
}
