#include "unpack/FilterBuiltins.h"

#include "platform/Endian.h"
#include "unpack/AudioPredictor.h"
#include "unpack/FilterMachine.h"

namespace {

inline void SetOutputAddress(uint8_t* memory, uint32_t address) {
  StoreLe32(memory + kFilterGlobalAddress + kFilterGlobalOutputAddress, address);
}

// Filters that write their result after the input accept blocks below this size.
constexpr uint32_t kSplitFilterLimit = 0x1E000;
// Filters that work in place accept blocks below this size.
constexpr uint32_t kInPlaceFilterLimit = 0x3C000;
// An x86 call is 5 bytes, an Itanium scan needs 22.
constexpr uint32_t kX86MinSize = 5;
constexpr uint32_t kItaniumMinSize = 22;

// Relative call (and jump) targets were made absolute by the packer; turn them back.
void UndoX86(uint8_t* data, uint32_t size, uint32_t fileOffset, bool jumpsToo) {
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  const uint32_t end = size - 4;
  for (uint32_t p = 0; p < end;) {
    uint8_t b = data[p++];
    if (b != 0xE8 && b != second) continue;
    uint32_t offset = p + fileOffset;
    int32_t address = static_cast<int32_t>(LoadLe32(data + p));
    if (address < 0) {
      if (static_cast<int32_t>(static_cast<uint32_t>(address) + offset) >= 0)
        StoreLe32(data + p, static_cast<uint32_t>(address) + 0x1000000u);
    } else if (address < 0x1000000) {
      StoreLe32(data + p, static_cast<uint32_t>(address) - offset);
    }
    p += 4;
  }
}

inline uint32_t GetBits(const uint8_t* bundle, uint32_t pos, uint32_t count) {
  return (LoadLe32(bundle + pos / 8) >> (pos % 8)) & ((1u << count) - 1);
}

inline void SetBits(uint8_t* bundle, uint32_t pos, uint32_t count, uint32_t value) {
  uint8_t* p = bundle + pos / 8;
  uint32_t shift = pos % 8;
  uint32_t mask = ((1u << count) - 1) << shift;
  StoreLe32(p, (LoadLe32(p) & ~mask) | ((value << shift) & mask));
}

void UndoItanium(uint8_t* data, uint32_t size, uint32_t fileOffset) {
  static const uint8_t kSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  uint32_t bundleIndex = fileOffset >> 4;
  const uint32_t end = size - 21;
  for (uint32_t p = 0; p < end; p += 16, ++bundleIndex) {
    int32_t type = static_cast<int32_t>(data[p] & 0x1F) - 16;
    if (type < 0) continue;
    uint32_t mask = kSlotMasks[type];
    for (uint32_t slot = 0; slot < 3; ++slot) {
      if ((mask & (1u << slot)) == 0) continue;
      uint32_t start = 41 * slot + 5;
      if (GetBits(data + p, start + 37, 4) != 5) continue;
      uint32_t target = GetBits(data + p, start + 13, 20);
      SetBits(data + p, start + 13, 20, (target - bundleIndex) & 0xFFFFF);
    }
  }
}

// Channel-planar deltas: source bytes 0..size-1, result at size..2*size-1. More channels
// than bytes write one byte each, the same as `size` channels.
void UndoDelta(uint8_t* memory, uint32_t size, uint32_t channels) {
  if (channels > size) channels = size;
  const uint8_t* src = memory;
  uint8_t* dest = memory + size;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t prev = 0;
    for (uint32_t d = c; d < size; d += channels) {
      prev = static_cast<uint8_t>(prev - *src++);
      dest[d] = prev;
    }
  }
}

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

void UndoRgb(uint8_t* memory, uint32_t size, int32_t width, uint32_t posR) {
  const uint8_t* src = memory;
  uint8_t* dest = memory + size;
  for (uint32_t c = 0; c < 3; ++c) {
    uint32_t prev = 0;
    for (uint32_t i = c; i < size; i += 3) {
      int64_t u = static_cast<int64_t>(i) - width;  // width >= 0, so u <= i
      uint32_t predicted = prev;
      if (u >= 3) {
        int32_t up = dest[u];
        int32_t upLeft = dest[u - 3];
        int32_t left = static_cast<int32_t>(prev);
        int32_t pred = left + up - upLeft;
        int32_t pa = Abs(pred - left);
        int32_t pb = Abs(pred - up);
        int32_t pc = Abs(pred - upLeft);
        if (pa <= pb && pa <= pc)
          predicted = static_cast<uint32_t>(left);
        else if (pb <= pc)
          predicted = static_cast<uint32_t>(up);
        else
          predicted = static_cast<uint32_t>(upLeft);
      }
      prev = (predicted - *src++) & 0xFF;
      dest[i] = static_cast<uint8_t>(prev);
    }
  }
  for (uint64_t i = posR; i + 2 < size; i += 3) {
    uint8_t green = dest[i + 1];
    dest[i] = static_cast<uint8_t>(dest[i] + green);
    dest[i + 2] = static_cast<uint8_t>(dest[i + 2] + green);
  }
}

void UndoAudio(uint8_t* memory, uint32_t size, uint32_t channels) {
  if (channels > size) channels = size;
  const uint8_t* src = memory;
  uint8_t* dest = memory + size;
  for (uint32_t c = 0; c < channels; ++c) {
    AudioPredictor predictor;
    for (uint32_t i = c; i < size; i += channels) {
      const uint32_t x = *src++;
      const uint32_t value = (predictor.Predict() - x) & 0xFF;
      dest[i] = static_cast<uint8_t>(value);
      predictor.Update(value, x);
    }
  }
}

// Byte 2 escapes the next byte: 2 2 is a 2, 2 x is x - 32. Returns the bytes written.
uint32_t UndoUpcase(uint8_t* memory, uint32_t size) {
  uint32_t src = 0;
  uint32_t dest = size;
  while (src < size) {
    uint8_t b = memory[src++];
    if (b == 2) {
      b = memory[src++];  // at most address size, inside the memory
      if (b != 2) b = static_cast<uint8_t>(b - 32);
    }
    memory[dest++] = b;
  }
  return dest - size;
}

}  // namespace

void RunStandardFilter(uint32_t kind, uint8_t* memory, const uint32_t* registers) {
  const uint32_t size = registers[4];  // negative sizes are huge here and skipped
  switch (kind) {
    case StandardE8:
    case StandardE8E9:
      if (size >= kX86MinSize && size < kInPlaceFilterLimit)
        UndoX86(memory, size, registers[6], kind == StandardE8E9);
      break;
    case StandardItanium:
      if (size >= kItaniumMinSize && size < kInPlaceFilterLimit)
        UndoItanium(memory, size, registers[6]);
      break;
    case StandardDelta:
      SetOutputAddress(memory, size);
      if (size < kSplitFilterLimit) UndoDelta(memory, size, registers[0]);
      break;
    case StandardRgb: {
      SetOutputAddress(memory, size);
      int32_t width = static_cast<int32_t>(registers[0] - 3);
      // A negative width would read ahead of the row being built, past the block.
      if (size < kSplitFilterLimit && width >= 0) UndoRgb(memory, size, width, registers[1]);
      break;
    }
    case StandardAudio:
      SetOutputAddress(memory, size);
      if (size < kSplitFilterLimit) UndoAudio(memory, size, registers[0]);
      break;
    case StandardUpcase:
      // A negative size runs no loop but still sets the output fields (an empty output).
      if (static_cast<int32_t>(size) < static_cast<int32_t>(kSplitFilterLimit)) {
        uint32_t written = static_cast<int32_t>(size) > 0 ? UndoUpcase(memory, size) : 0;
        StoreLe32(memory + kFilterGlobalAddress + kFilterGlobalBlockLength, written);
        SetOutputAddress(memory, size);
      }
      break;
    default:
      break;
  }
}
