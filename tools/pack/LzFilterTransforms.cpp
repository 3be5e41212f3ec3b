#include "tools/pack/LzFilterTransforms.h"

#include <cstring>
#include <vector>

#include "platform/Endian.h"

uint32_t UndoX86Operand(uint32_t value, uint32_t offset) {
  const int32_t address = static_cast<int32_t>(value);
  if (address < 0) {
    if (static_cast<int32_t>(value + offset) >= 0) return value + 0x1000000u;
    return value;
  }
  if (address < 0x1000000) return value - offset;
  return value;
}

bool ApplyX86Filter(uint8_t* data, uint32_t size, uint32_t fileOffset, bool jumpsToo) {
  if (size < 5) return true;
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  // The extractor scans the filtered bytes, but opcodes are never rewritten and operands are
  // skipped, so the same positions come up when scanning the original bytes.
  struct Change {
    uint32_t pos;
    uint32_t value;
  };
  std::vector<Change> changes;
  const uint32_t end = size - 4;
  for (uint32_t p = 0; p < end;) {
    const uint8_t b = data[p++];
    if (b != 0xE8 && b != second) continue;
    const uint32_t offset = p + fileOffset;
    const uint32_t original = LoadLe32(data + p);
    // The routine's preimages: the relative form plus the offset, the wrapped form, or the
    // value itself; take the first one that maps back.
    const uint32_t tries[3] = {original + offset, original - 0x1000000u, original};
    bool found = false;
    for (uint32_t t : tries) {
      if (UndoX86Operand(t, offset) == original) {
        if (t != original) changes.push_back({p, t});
        found = true;
        break;
      }
    }
    if (!found) return false;
    p += 4;
  }
  for (const Change& c : changes) StoreLe32(data + c.pos, c.value);
  return true;
}

void ApplyDeltaFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t channels) {
  if (channels == 0) return;
  uint32_t out = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t prev = 0;
    for (uint32_t i = c; i < size; i += channels) {
      dest[out++] = static_cast<uint8_t>(prev - src[i]);
      prev = src[i];
    }
  }
}
