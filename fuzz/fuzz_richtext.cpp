// Fuzzes the text view's rich-text fallback on arbitrary UTF-16 text: the measuring call and
// the writing call agree, a buffer one byte short is left alone, and the document keeps the
// RTF frame (it starts with the header, ends with its closing brace, and every brace of the
// text is escaped, so the groups balance).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ui/HtmlRichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int base = data[0];
  std::vector<WideChar> html((size - 1) / 2 + 1, 0);
  std::memcpy(html.data(), data + 1, (size - 1) / 2 * 2);
  html.back() = 0;

  const size_t length = HtmlToRichText(html.data(), base, nullptr, 0);
  std::vector<char> out(length + 1);
  if (HtmlToRichText(html.data(), base, out.data(), out.size()) != length) __builtin_trap();
  if (out[length] != 0 || std::strlen(out.data()) != length) __builtin_trap();
  if (std::strncmp(out.data(), "{\\rtf1", 6) != 0 || out[length - 1] != '}') __builtin_trap();
  long depth = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = out[i];
    if (c == '\\') {
      ++i;  // an escaped character or the first letter of a control word
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth < 0) __builtin_trap();
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      __builtin_trap();  // everything outside ASCII goes as an escape
    }
  }
  if (depth != 0) __builtin_trap();
  std::vector<char> shortBuffer(length, '#');
  HtmlToRichText(html.data(), base, shortBuffer.data(), shortBuffer.size());
  for (char c : shortBuffer) {
    if (c != '#') __builtin_trap();
  }
  return 0;
}
