// Fuzzes the stored form of a comment file (pack/CommentForm.h): arbitrary bytes in the
// three forms; a UTF-16 result is whole units, and the bytes form keeps the file unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/CommentForm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  for (CommentForm form : {CommentAuto, CommentUtf16, CommentBytes}) {
    std::vector<uint8_t> stored;
    bool wide = false;
    if (!PrepareComment(file, form, stored, wide)) continue;
    if (wide && form != CommentBytes && stored.size() % 2 != 0 &&
        !(size >= 2 && data[0] == 0xFF && data[1] == 0xFE)) {
      __builtin_trap();
    }
    if (form == CommentBytes && stored != file) __builtin_trap();
  }
  return 0;
}
