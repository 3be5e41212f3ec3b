// The document the text view loads into the browser, byte for byte.
#include "ui/HtmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/AnsiText.h"
#include "ui/HtmlText.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kHeader =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
const std::string kStyle = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

// The document for text in a zero-filled block of exactly HtmlBufferSize bytes; the bytes
// after the document must stay zero.
std::string Document(const std::string& text, bool utf8) {
  const size_t capacity = HtmlBufferSize(text.size());
  std::vector<char> block(capacity, 0);
  const size_t length = BuildHtmlDocument(text.c_str(), utf8, block.data(), capacity);
  for (size_t i = length; i < capacity; ++i) {
    if (block[i] != 0) ADD_FAILURE() << "byte " << i << " after the document is set: " << text;
  }
  return std::string(block.data(), length);
}

TEST(HtmlDocument, TextIsWrappedConvertedAndMarked) {
  struct Case {
    std::string text;
    bool utf8;
    std::string expected;
  };
  const Case cases[] = {
      // Plain text: the whole document goes through PlainToHtml, style first.
      {"Hello\r\n\r\nWorld", true, kMark + kStyle + "<html>" + kHeader + "Hello<br>World</html>"},
      {"a  b", false, kStyle + "<html>a &nbsp;b</html>"},
      {"", true, kMark + kStyle + "<html>" + kHeader + "</html>"},
      // HTML: taken as it is, wrapped once.
      {"<p>a</p>", true, kMark + "<html>" + kHeader + "<p>a</p></html>"},
      {"<p>a</p>", false, "<html><p>a</p></html>"},
      // The text's own html tag (after leading spaces, any case) gives way to the view's.
      {"   <HTML><body><b>x</b></body></HTML>", true, kMark + "<html>" + kHeader + "<body><b>x</b></body></HTML>"},
      {" <html>plain", false, kStyle + "<html>plain"},
      {"x <html>y</b>", false, "<html>x <html>y</b></html>"},
      // The ANSI code page's text (UTF-8 on POSIX, 936 under the Windows test runs) to UTF-8.
      {"<b>\xE4\xB8\xAD\xE6\x96\x87</b>", true, kMark + "<html>" + kHeader + "<b>\xE4\xB8\xAD\xE6\x96\x87</b></html>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Document(Ansi(c.text.c_str()), c.utf8), c.expected) << c.text;
}

TEST(HtmlDocument, WorstCaseFitsAndASmallBlockIsRefused) {
  // Every byte but the first a hard space: six bytes each, with header, style and mark.
  const std::string spaces(300, ' ');
  std::string body = " ";
  for (int i = 1; i < 300; ++i) body += "&nbsp;";
  EXPECT_EQ(Document(spaces, true), kMark + kStyle + "<html>" + kHeader + body + "</html>");
  std::vector<char> small(HtmlBufferSize(3) - 1, 0);
  EXPECT_EQ(BuildHtmlDocument("abc", true, small.data(), small.size()), 0u);
  EXPECT_EQ(small[0], 0);
}

}  // namespace
