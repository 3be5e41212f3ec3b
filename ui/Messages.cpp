// The text loader, translation lookups and the reading order.
#include "ui/Messages.h"

#include <cstring>

#include "crypt/Crc32.h"
#include "platform/Memory.h"
#include "ui/ModuleResources.h"
#include "ui/TextFormat.h"

namespace {

const MessageTable* activeTable = nullptr;

// Copies length bytes of src into out, cut on a whole character to fit; src and out may overlap.
void CopyCut(char* out, size_t capacity, const char* src, size_t length) {
  length = CutAtCharacter(src, length, capacity - 1);
  std::memmove(out, src, length);
  out[length] = 0;
}

// The value of the line with this key: the text after '="' up to the last double quote of
// the line (or the whole rest when it has none). False when no line has the key.
bool FindTranslation(const MessageTable& table, const char key[9], const char** value,
                     size_t* valueLength) {
  const char* p = table.text;
  const char* end = table.text + table.size;
  while (p < end && *p != 0) {
    if (end - p >= 10 && std::memcmp(p, key, 8) == 0 && p[8] == '=' && p[9] == '"') {
      const char* start = p + 10;
      const void* ff = std::memchr(start, '\f', static_cast<size_t>(end - start));
      const char* lineEnd = ff != nullptr ? static_cast<const char*>(ff) : end;
      const char* stop = lineEnd;
      for (const char* q = lineEnd; q > start; --q) {
        if (q[-1] == '"') {
          stop = q - 1;
          break;
        }
      }
      *value = start;
      *valueLength = static_cast<size_t>(stop - start);
      return true;
    }
    const void* ff = std::memchr(p, '\f', static_cast<size_t>(end - p));
    if (ff == nullptr) break;
    p = static_cast<const char*>(ff);
    while (p < end && *p == '\f') ++p;
  }
  return false;
}

// The next '%' conversion of a format from p on, as its size letters and conversion
// character packed into one number; 0 at the end. "%%" is a literal percent sign, not a
// conversion. Flags, width and precision do not change the argument and are skipped; size
// letters do ("%ls" takes another argument than "%s") and are kept.
uint32_t NextConversion(const char*& p, const char* end) {
  while (p < end) {
    if (*p++ != '%') continue;
    if (p < end && *p == '%') {
      ++p;
      continue;
    }
    while (p < end && *p != 0 && std::strchr("-+ #0123456789.", *p) != nullptr) ++p;
    uint32_t code = 0;
    while (p < end && *p != 0 && std::strchr("hlI64", *p) != nullptr) {
      code = code << 8 | static_cast<unsigned char>(*p++);
    }
    // A '%' at the very end still counts: it differs from a text without one.
    const unsigned char conversion = p < end ? static_cast<unsigned char>(*p++) : 0xFF;
    return code << 8 | conversion;
  }
  return 0;
}

// A translation may change the words but not the arguments a text takes: a text shown with
// a name as its one argument must not gain a "%d" or lose its "%s".
bool SameConversions(const char* text, size_t textLength, const char* value,
                     size_t valueLength) {
  const char* a = text;
  const char* b = value;
  for (;;) {
    const uint32_t x = NextConversion(a, text + textLength);
    const uint32_t y = NextConversion(b, value + valueLength);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

MessageTable::~MessageTable() { Clear(); }

void MessageTable::Clear() {
  MemFree(text);
  text = nullptr;
  size = 0;
  rightToLeft = false;
}

void UseMessageTable(const MessageTable* table) { activeTable = table; }

const MessageTable* CurrentMessageTable() { return activeTable; }

void MessageKey(const char* text, const char* context, char kind, char key[9]) {
  uint32_t crc = UpdateCrc(0xFFFFFFFFu, &kind, 1);
  if (context != nullptr) crc = UpdateCrc(crc, context, std::strlen(context));
  crc = UpdateCrc(crc, text, std::strlen(text));
  crc = ~crc;
  static const char kHex[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i) {
    key[i] = kHex[crc & 0xF];
    crc >>= 4;
  }
  key[8] = 0;
}

void Translate(const MessageTable* table, const char* text, char* out, size_t outCapacity,
               const char* context, char kind) {
  if (outCapacity == 0) return;
  if (table != nullptr && table->text != nullptr && table->size > 0) {
    char key[9];
    MessageKey(text, context, kind, key);
    const char* value = nullptr;
    size_t valueLength = 0;
    if (FindTranslation(*table, key, &value, &valueLength) &&
        SameConversions(text, std::strlen(text), value, valueLength)) {
      CopyCut(out, outCapacity, value, valueLength);
      return;
    }
  }
  // No translation, or one that would change the text's arguments: the text itself (cut when it is longer than out).
  CopyCut(out, outCapacity, text, std::strlen(text));
}

namespace {
TextSource textSource = nullptr;
}  // namespace

void UseTextSource(TextSource source) { textSource = source; }

const char* LoadText(TextId id) {
  static char buffers[kLoadedTextBuffers][kLoadedTextCapacity];
  static size_t next = 0;
  char* text = buffers[next];
  next = (next + 1) % kLoadedTextBuffers;
  text[0] = 0;
  if (const char* replaced = textSource != nullptr ? textSource(id) : nullptr) {
    CopyCut(text, kLoadedTextCapacity, replaced, std::strlen(replaced));
    return text;
  }
  // An id without a string stays empty: a translation of the empty text does not turn a
  // missing string into a line.
  if (!LoadModuleString(id, text, kLoadedTextCapacity) || text[0] == 0) {
    text[0] = 0;
    return text;
  }
  Translate(activeTable, text, text, kLoadedTextCapacity, nullptr, TextKindString);
  return text;
}

void DetectReadingOrder(MessageTable& table) {
  table.rightToLeft = ModuleHasDialog("RTL");
  if (table.rightToLeft) return;
  char order[kLoadedTextCapacity];
  Translate(&table, "LTR", order, sizeof order, "LTR", TextKindDialog);
  table.rightToLeft = std::strcmp(order, "RTL") == 0;
}
