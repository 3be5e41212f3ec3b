// Fuzzes the text view's converters on arbitrary bytes: the closing-tag test, PlainToHtml in
// a buffer of exactly HtmlBufferSize bytes (checked against a plain out-of-place version of
// the same rules), and HtmlToPlain, in place and into a separate buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/HtmlText.h"

namespace {

// The same rules written out of place, with nothing shared with the code under test.
std::string PlainToHtmlReference(const std::string& text) {
  std::string out = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
  size_t i = 0;
  while (i < text.size()) {
    size_t pairs = 0;
    while (text.compare(i + 2 * pairs, 2, "\r\n") == 0) ++pairs;
    if (pairs >= 2) {
      for (size_t k = 1; k < pairs; ++k) out += "<br>";
      i += 2 * pairs;
      continue;
    }
    if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') {
      out += "&nbsp;";
    } else {
      out += text[i];
    }
    ++i;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The text ends at the first NUL, as a text from the archive comment does.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));
  const size_t length = text.size();

  // An exact-size heap copy, so that any read past the terminator is caught.
  std::vector<char> exact(text.c_str(), text.c_str() + length + 1);
  const bool hasTag = HasClosingTag(exact.data());

  const size_t capacity = HtmlBufferSize(length);
  std::vector<char> html(capacity);
  std::memcpy(html.data(), text.c_str(), length + 1);
  if (!PlainToHtml(html.data(), capacity)) __builtin_trap();
  if (std::string(html.data()) != PlainToHtmlReference(text)) __builtin_trap();

  std::vector<char> plain(length + 1);
  const size_t plainLength = HtmlToPlain(exact.data(), plain.data(), plain.size());
  if (plainLength > length || plain[plainLength] != 0) __builtin_trap();
  const size_t inPlace = HtmlToPlain(exact.data(), exact.data(), exact.size());
  if (inPlace != plainLength || std::memcmp(exact.data(), plain.data(), inPlace + 1) != 0) {
    __builtin_trap();
  }
  // The view's fallback: both converters over one buffer.
  if (!hasTag) {
    HtmlToPlain(html.data(), html.data(), html.size());
  }
  // A buffer that just holds the result: writing comes closest to the bytes not yet read.
  const std::string converted = PlainToHtmlReference(text);
  std::vector<char> tight(converted.size() + 1);
  std::memcpy(tight.data(), text.c_str(), length + 1);
  if (!PlainToHtml(tight.data(), tight.size())) __builtin_trap();
  if (converted != tight.data()) __builtin_trap();
  // One byte short: refused and left alone.
  std::vector<char> shortBuffer(converted.size());
  std::memcpy(shortBuffer.data(), text.c_str(), length + 1);
  if (PlainToHtml(shortBuffer.data(), shortBuffer.size())) __builtin_trap();
  if (std::memcmp(shortBuffer.data(), text.c_str(), length + 1) != 0) __builtin_trap();
  return 0;
}
