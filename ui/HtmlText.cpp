#include "ui/HtmlText.h"

#include <cstdint>
#include <cstring>

namespace {

// What PlainToHtml puts before the text, so that plain text gets a readable font.
constexpr char kPlainStylePrefix[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
constexpr size_t kPlainStylePrefixLength = sizeof kPlainStylePrefix - 1;
constexpr char kLineBreakTag[] = "<br>";
constexpr size_t kLineBreakTagLength = sizeof kLineBreakTag - 1;
constexpr char kHardSpace[] = "&nbsp;";
constexpr size_t kHardSpaceLength = sizeof kHardSpace - 1;

// Tags HtmlToPlain acts on, in lower case.
constexpr char kParagraphEnd[] = "</p>";
constexpr char kStyleStart[] = "<style>";
constexpr char kStyleEnd[] = "</style>";

static_assert(kHardSpaceLength <= kHtmlBytesPerChar, "a hard space must fit the per-byte room");
static_assert(kPlainStylePrefixLength + 1 <= kHtmlBufferExtra, "the style prefix must fit the extra room");

// Number of CR LF pairs that follow one another from p.
size_t LineEndPairsAt(const char* p) {
  size_t pairs = 0;
  while (p[0] == '\r' && p[1] == '\n') {
    ++pairs;
    p += 2;
  }
  return pairs;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when p begins with word (lower case) in any case. Stops at the first difference, so it
// never reads past the text's terminator.
bool StartsWithNoCase(const char* p, const char* word) {
  for (; *word != 0; ++p, ++word) {
    if (LowerAscii(*p) != *word) return false;
  }
  return true;
}

// Walks the plain text and hands each piece of the HTML result to emit: the text of a piece
// and its length. Shared by the length count and the conversion so they cannot disagree.
template <typename Emit>
void WalkPlainText(const char* src, Emit&& emit) {
  char previous = 0;
  size_t i = 0;
  while (src[i] != 0) {
    const size_t pairs = LineEndPairsAt(src + i);
    if (pairs >= 2) {
      for (size_t k = 1; k < pairs; ++k) emit(kLineBreakTag, kLineBreakTagLength);
      i += 2 * pairs;
      previous = '\n';
      continue;
    }
    // Read before emitting: in place, the output may already reach this byte.
    const char c = src[i];
    if (c == ' ' && previous == ' ') {
      emit(kHardSpace, kHardSpaceLength);
    } else {
      emit(&c, 1);
    }
    previous = c;
    ++i;
  }
}

// Index just past the first `wanted` at or after from, or the text's length when there is none.
size_t SkipPastChar(const char* text, size_t from, char wanted) {
  size_t i = from;
  while (text[i] != 0 && text[i] != wanted) ++i;
  return text[i] == wanted ? i + 1 : i;
}

// Index just past the first occurrence of word (lower case, any case in text) at or after
// from, or the text's length when there is none.
size_t SkipPastWord(const char* text, size_t from, const char* word) {
  size_t i = from;
  while (text[i] != 0) {
    if (StartsWithNoCase(text + i, word)) return i + std::strlen(word);
    ++i;
  }
  return i;
}

// The length of an entity at text[i] == '&' (through its ';'), or 0 when no ';' lies among
// the kEntityWindow bytes that follow.
size_t EntityLengthAt(const char* text, size_t i) {
  for (size_t k = 1; k <= kEntityWindow && text[i + k] != 0; ++k) {
    if (text[i + k] == ';') return k + 1;
  }
  return 0;
}

// Output of HtmlToPlain: cut at capacity - 1, and knows the last byte written. Writes one
// byte at a time because out may be the text being read (never ahead of the reading point).
class PlainWriter {
 public:
  PlainWriter(char* out, size_t capacity) : out(out), room(capacity - 1) {}
  void Put(char c) {
    if (used < room) out[used++] = c;
  }
  void Put(const char* s) {
    while (*s != 0) Put(*s++);
  }
  bool AfterSpace() const { return used > 0 && out[used - 1] == ' '; }
  bool AtStartOrAfterSpace() const { return used == 0 || AfterSpace(); }
  size_t Finish() {
    out[used] = 0;
    return used;
  }

 private:
  char* out;
  size_t room;
  size_t used = 0;
};

}  // namespace

size_t HtmlBufferSize(size_t textLength) {
  if (textLength > (SIZE_MAX - kHtmlBufferExtra) / kHtmlBytesPerChar) return 0;
  return textLength * kHtmlBytesPerChar + kHtmlBufferExtra;
}

bool HasClosingTag(const char* text) {
  if (text == nullptr) return false;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (text[i] != '<' || text[i + 1] != '/') continue;
    // The window ends early at the terminator; the loop resumes after the '/'.
    for (size_t k = 1; k <= kClosingTagWindow && text[i + 1 + k] != 0; ++k) {
      if (text[i + 1 + k] == '>') return true;
    }
  }
  return false;
}

bool PlainToHtml(char* text, size_t capacity) {
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  if (HtmlBufferSize(length) == 0) return false;  // the count below could overflow
  size_t resultLength = kPlainStylePrefixLength;
  WalkPlainText(text, [&](const char*, size_t n) { resultLength += n; });
  if (resultLength >= capacity) return false;

  // Move the text to the end of the buffer and write the result from the start. Every piece
  // of the result is at least as long as what it replaces (a run of n >= 2 line-end pairs,
  // 2n bytes, becomes 4(n - 1) bytes), so the gap between writing and reading only shrinks,
  // and the whole result fits: writing never reaches a byte not yet read.
  const size_t source = capacity - 1 - length;
  std::memmove(text + source, text, length);
  text[capacity - 1] = 0;
  std::memcpy(text, kPlainStylePrefix, kPlainStylePrefixLength);
  size_t written = kPlainStylePrefixLength;
  WalkPlainText(text + source, [&](const char* piece, size_t n) {
    std::memcpy(text + written, piece, n);
    written += n;
  });
  text[written] = 0;
  return true;
}

size_t HtmlToPlain(const char* text, char* out, size_t capacity) {
  if (capacity == 0) return 0;
  if (text == nullptr) text = "";
  const bool html = HasClosingTag(text);
  PlainWriter writer(out, capacity);
  size_t i = 0;
  while (text[i] != 0) {
    const char c = text[i];
    if (html && (c == '\r' || c == '\n')) {
      if (!writer.AtStartOrAfterSpace()) writer.Put(' ');
      ++i;
    } else if (html && c == '&') {
      const size_t entity = EntityLengthAt(text, i);
      if (entity == 0) writer.Put(c);
      i += entity == 0 ? 1 : entity;
    } else if (c == ' ') {
      if (!writer.AfterSpace()) writer.Put(' ');
      ++i;
    } else if (c == '<') {
      if (StartsWithNoCase(text + i, kParagraphEnd)) {
        i += sizeof kParagraphEnd - 1;
        writer.Put("\r\n\r\n");
      } else if (StartsWithNoCase(text + i, kLineBreakTag)) {
        i += kLineBreakTagLength;
        writer.Put("\r\n");
      } else if (StartsWithNoCase(text + i, kStyleStart)) {
        i = SkipPastWord(text, i + sizeof kStyleStart - 1, kStyleEnd);
      } else {
        i = SkipPastChar(text, i + 1, '>');
      }
    } else {
      writer.Put(c);
      ++i;
    }
  }
  return writer.Finish();
}
