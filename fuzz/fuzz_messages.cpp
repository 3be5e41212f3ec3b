// Fuzzes the translation table: the marker search over a file image, the block decoder, key
// lookups and filling names into translated texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/Messages.h"
#include "ui/TextFormat.h"

namespace {

class MemorySource final : public MessageSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data(data), size(size) {}
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) override {
    if (offset >= size) return 0;
    size_t n = size - static_cast<size_t>(offset);
    if (n > count) n = count;
    std::memcpy(buffer, data + offset, n);
    return static_cast<int64_t>(n);
  }

 private:
  const uint8_t* data;
  size_t size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The decoder on its own, over the raw input.
  std::vector<char> block(data, data + size);
  block.push_back(0);
  size_t decoded = DecodeMessageBlock(block.data(), size);
  if (decoded > size || block[decoded] != 0) __builtin_trap();

  // The whole loader, then lookups through the table.
  MemorySource source(data, size);
  MessageTable table;
  LoadMessageTableFrom(table, source);
  if (table.text != nullptr && (table.size < 0 || table.text[table.size] != 0)) __builtin_trap();
  DetectReadingOrder(table);
  UseMessageTable(&table);
  static const char* const kContexts[] = {nullptr, "STARTDLG", "LTR", ""};
  char out[kLoadedTextCapacity];
  for (uint32_t id = 100; id <= 155; ++id) {
    const char* text = LoadText(static_cast<TextId>(id));
    if (std::strlen(text) >= kLoadedTextCapacity) __builtin_trap();
    char line[64];
    FormatWithName(line, sizeof line, text, "%s%n%x name");
    Translate(&table, text, out, sizeof out, kContexts[id % 4], id % 2 ? TextKindDialog : TextKindString);
  }
  // In place, with a small buffer, as dialog texts are translated.
  char small[16] = "LTR";
  Translate(&table, small, small, sizeof small, "LTR", TextKindDialog);
  UseMessageTable(nullptr);
  return 0;
}
