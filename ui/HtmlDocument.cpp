#include "ui/HtmlDocument.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/Memory.h"
#include "platform/Types.h"
#include "ui/HtmlText.h"

namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

bool StartsWithHtmlTag(const char* p) {
  for (const char* tag = kHtmlDocumentStart; *tag != 0; ++tag, ++p) {
    const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    if (c != *tag) return false;
  }
  return true;
}

// Converts the ANSI document in block to UTF-8 after the byte-order mark. The block is
// changed only when both conversions succeed and the result fits.
bool ConvertToUtf8(char* block, size_t capacity) {
  WideChar* wide = static_cast<WideChar*>(MemAlloc(capacity * sizeof(WideChar)));
  char* utf8 = static_cast<char*>(MemAlloc(capacity));
  bool converted = wide != nullptr && utf8 != nullptr && ToWide(block, wide, capacity) &&
                   Utf16ToUtf8(wide, utf8, capacity - sizeof kUtf8Mark);
  if (converted) {
    std::memcpy(block, kUtf8Mark, sizeof kUtf8Mark);
    std::memcpy(block + sizeof kUtf8Mark, utf8, std::strlen(utf8) + 1);
  }
  MemFree(wide);
  MemFree(utf8);
  return converted;
}

}  // namespace

size_t BuildHtmlDocument(const char* text, bool utf8, char* block, size_t capacity) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  const size_t needed = HtmlBufferSize(length);
  if (needed == 0 || capacity < needed) return 0;
  // Everything but the text is a fixed text; the room per byte covers them many times over.
  char* end = block;
  auto append = [&end](const char* piece) {
    const size_t n = std::strlen(piece);
    std::memcpy(end, piece, n);
    end += n;
  };
  append(kHtmlDocumentStart);
  if (utf8) {
    append(kHtmlHeaderStart);
    append(kHtmlHeaderEnd);
  }
  const char* body = text;
  while (*body == ' ') ++body;
  if (StartsWithHtmlTag(body)) {
    append(body + sizeof kHtmlDocumentStart - 1);
  } else {
    append(text);
    append(kHtmlDocumentEnd);
  }
  *end = 0;
  if (!HasClosingTag(text)) PlainToHtml(block, capacity);
  if (utf8 && !ConvertToUtf8(block, capacity)) {
    // The header comes before the text, so its character-set name is the first one.
    char* charset = std::strstr(block, kHtmlHeaderEnd);
    if (charset != nullptr) *charset = '_';
  }
  // The browser reads the whole block: what the conversions left behind the document (the
  // text PlainToHtml moved to the block's end) must not follow it.
  const size_t documentLength = std::strlen(block);
  std::memset(block + documentLength, 0, capacity - documentLength);
  return documentLength;
}
