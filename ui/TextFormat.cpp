#include "ui/TextFormat.h"

#include <cstring>

#include "platform/Dbcs.h"

size_t CutAtCharacter(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  if (IsDbcsActive()) {
    size_t pos = 0;
    while (pos < limit) {
      size_t step = (IsLeadByte(text[pos]) && pos + 1 < length) ? 2 : 1;
      if (pos + step > limit) break;
      pos += step;
    }
    return pos;
  }
#ifndef _WIN32
  // The host's narrow texts are UTF-8: do not stop inside a sequence.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
#else
  return limit;
#endif
}

namespace {

// Appends n bytes of src, as far as they fit; false once the output is full.
class Writer {
 public:
  Writer(char* out, size_t capacity) : out(out), room(capacity - 1) {}

  bool Append(const char* src, size_t n) {
    if (full) return false;
    if (n > room - used) {
      // Cut on a whole character of what is being appended; earlier pieces were whole.
      n = CutAtCharacter(src, n, room - used);
      full = true;
    }
    std::memcpy(out + used, src, n);
    used += n;
    return !full;
  }
  size_t Finish() {
    out[used] = 0;
    return used;
  }

 private:
  char* out;
  size_t room;
  size_t used = 0;
  bool full = false;
};

}  // namespace

size_t FormatWithName(char* out, size_t capacity, const char* format, const char* name) {
  if (capacity == 0) return 0;
  if (format == nullptr) format = "";
  if (name == nullptr) name = "";
  const size_t nameLength = std::strlen(name);
  Writer writer(out, capacity);
  const char* run = format;  // start of the literal bytes not yet written
  const char* p = format;
  while (*p != 0) {
    if (p[0] == '%' && (p[1] == 's' || p[1] == '%')) {
      if (!writer.Append(run, static_cast<size_t>(p - run))) break;
      bool more = p[1] == 's' ? writer.Append(name, nameLength) : writer.Append("%", 1);
      p += 2;
      run = p;
      if (!more) break;
      continue;
    }
    // A lead byte and its trail byte are one character: a trail byte equal to '%' is not a
    // directive.
    p = NextCharPos(p);
  }
  writer.Append(run, static_cast<size_t>(p - run));  // no-op once the output is full
  return writer.Finish();
}
