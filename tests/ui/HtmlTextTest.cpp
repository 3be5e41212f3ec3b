#include "ui/HtmlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kStyle = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

// PlainToHtml in a buffer of exactly HtmlBufferSize bytes, followed by guard bytes that must
// stay untouched.
std::string ToHtml(const std::string& text) {
  const size_t capacity = HtmlBufferSize(text.size());
  std::vector<char> buffer(capacity + 16, '#');
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  EXPECT_TRUE(PlainToHtml(buffer.data(), capacity)) << text;
  for (size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << text;
  return buffer.data();
}

std::string ToPlain(const std::string& text) {
  std::vector<char> out(text.size() + 1, '#');
  size_t n = HtmlToPlain(text.c_str(), out.data(), out.size());
  EXPECT_EQ(n, std::strlen(out.data()));
  return out.data();
}

TEST(HtmlText, BufferSizeIsSixPerByteAndRoomForThePrefix) {
  EXPECT_EQ(HtmlBufferSize(0), 256u);
  EXPECT_EQ(HtmlBufferSize(1000), 6256u);
  EXPECT_EQ(HtmlBufferSize(SIZE_MAX / 6), 0u);
}

TEST(HtmlText, ClosingTagNeedsGreaterThanWithin18BytesAfterTheSlash) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case cases[] = {
      {"", false},
      {"plain text, no tags", false},
      {"<p>open tags only<br>", false},
      {"</p>", true},
      {"text</B> more", true},
      {"</>", true},
      {"< /p>", false},
      {"</", false},
      {"a</p", false},  // the text ends before any '>'
      {"</" + std::string(17, 'x') + ">", true},   // '>' is the 18th byte after the slash
      {"</" + std::string(18, 'x') + ">", false},  // the 19th
      {"</" + std::string(18, 'x') + "> and </i>", true},
      {"</" + std::string(30, 'x') + "</b>", true},  // a later "</" opens a new window
      {kStyle, true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasClosingTag(c.text.c_str()), c.expected) << c.text;
  EXPECT_FALSE(HasClosingTag(nullptr));
}

TEST(HtmlText, PlainToHtmlKeepsBlankLinesAndSpaceRuns) {
  struct Case {
    const char* text;
    const char* expected;  // after the style prefix
  };
  const Case cases[] = {
      {"", ""},
      // Two paragraphs: one "<br>" for the blank line; the single line end stays.
      {"First line\r\nsecond line\r\n\r\nNext paragraph", "First line\r\nsecond line<br>Next paragraph"},
      {"a\r\n\r\n\r\nb", "a<br><br>b"},
      {"\r\n\r\n", "<br>"},
      {"a\r\n\r\n\r", "a<br>\r"},
      {"a\r\r\n\r\nb", "a\r<br>b"},   // the run starts at the second CR
      {"a\r\n \r\nb", "a\r\n \r\nb"},  // line ends apart: copied
      {"a\n\nb", "a\n\nb"},            // bare LF is not a line end here
      {"a   b", "a &nbsp;&nbsp;b"},
      {" x", " x"},
      {"  x", " &nbsp;x"},
      {"a  \r\n  b", "a &nbsp;\r\n &nbsp;b"},
      {"x \r\n\r\n y", "x <br> y"},     // the space after the run is a first space
      {"<b>&amp;</b>", "<b>&amp;</b>"},  // markup is not escaped
      {"\xB4\xED  \xD6\xD0", "\xB4\xED &nbsp;\xD6\xD0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHtml(c.text), kStyle + c.expected) << c.text;
}

TEST(HtmlText, PlainToHtmlWorstCaseFitsAndTooSmallBufferIsRefused) {
  // Every byte a space after a space: the largest result per byte.
  const std::string spaces(500, ' ');
  std::string expected = kStyle + " ";
  for (int i = 1; i < 500; ++i) expected += "&nbsp;";
  EXPECT_EQ(ToHtml(spaces), expected);

  // Exactly the result and its terminator fit (the in-place writing then catches up with
  // the reading at the end); one byte less is refused and the text left unchanged.
  struct Case {
    const char* text;
    const char* expected;  // after the style prefix
  };
  const Case cases[] = {
      {"a  b\r\n\r\n\r\nc", "a &nbsp;b<br><br>c"},
      {"x   ", "x &nbsp;&nbsp;"},
      {"  \r\n\r\n  ", " &nbsp;<br> &nbsp;"},
      {"no change", "no change"},
  };
  for (const Case& c : cases) {
    const std::string result = kStyle + c.expected;
    std::vector<char> buffer(result.size() + 1 + 8, '#');
    std::memcpy(buffer.data(), c.text, std::strlen(c.text) + 1);
    EXPECT_FALSE(PlainToHtml(buffer.data(), result.size())) << c.text;
    EXPECT_STREQ(buffer.data(), c.text);
    EXPECT_TRUE(PlainToHtml(buffer.data(), result.size() + 1)) << c.text;
    EXPECT_EQ(std::string(buffer.data()), result);
    EXPECT_EQ(buffer[result.size() + 1], '#') << c.text;
  }
  EXPECT_FALSE(PlainToHtml(nullptr, 100));
}

TEST(HtmlText, HtmlToPlainRemovesMarkup) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"<html><body><p>Hello</p>World<br>again</body></html>", "Hello\r\n\r\nWorld\r\nagain"},
      {"<P>One</P><p>Two</p>", "One\r\n\r\nTwo\r\n\r\n"},
      {"A<BR>B</b>", "A\r\nB"},
      {"<a href=\"x.htm\">link</a> text", "link text"},
      {"<style>p{color:red}</style>Hi</b>", "Hi"},
      {"<STYLE>a</b></Style>Hi", "Hi"},          // tags inside the style are skipped too
      {"<style>never closed</b> text", ""},        // skipped to the end
      {"x<y", "x"},                                // a tag without '>' runs to the end
      {"a</p", "a"},
      {"a<br/>b</b>", "ab"},                       // only "<br>" itself is a line break
      // HTML: line ends are spaces, never at the start or after a space.
      {"one\r\ntwo</b>", "one two"},
      {"\r\n\r\nlead</b>", "lead"},
      {"a \r\n b</b>", "a b"},
      {"a\nb\rc</b>", "a b c"},
      {"a<br>\r\nb</b>", "a\r\n b"},
      // Entities end at a ';' among the next 20 bytes; a lone '&' stays.
      {"a &nbsp;&nbsp;b</b>", "a b"},
      {"x&" + std::string(19, 'a') + ";y</b>", "xy"},
      {"x&" + std::string(20, 'a') + ";y</b>", "x&" + std::string(20, 'a') + ";y"},
      {"a & b</b>", "a & b"},
      {"AT&T and&copy;</b>", "AT"},  // the first ';' ends the entity, whatever lies between
      {"tail &amp</b>", "tail &amp"},
      // Plain text (no closing tag): line ends and entities stay, space runs still collapse.
      {"plain\r\ntext", "plain\r\ntext"},
      {"a &amp; b", "a &amp; b"},
      {"a    b ", "a b "},
      {"  lead", " lead"},
      {"x<br>y", "x\r\ny"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToPlain(c.text), c.expected) << c.text;
}

TEST(HtmlText, PlainTextThroughBothConvertersReadsAsShown) {
  // The fallback path: plain text made HTML, then reduced for a text control.
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"First line\r\nsecond line\r\n\r\nNext  paragraph", "First line second line\r\nNext paragraph"},
      {"Three   spaces", "Three spaces"},
      {"  indented\r\n\r\n\r\nend", " indented\r\n\r\nend"},
      {"Fish & chips", "Fish & chips"},
      {"<b>bold</b>\r\nnext", "bold next"},
  };
  for (const Case& c : cases) {
    std::string html = ToHtml(c.text);
    EXPECT_EQ(ToPlain(html), c.expected) << c.text;
  }
}

TEST(HtmlText, HtmlToPlainWorksInPlaceAndCutsToTheBuffer) {
  char text[] = "<p>Para</p>Line<br>&amp;end";
  char separate[sizeof text];
  size_t n = HtmlToPlain(text, separate, sizeof separate);
  EXPECT_EQ(HtmlToPlain(text, text, sizeof text), n);
  EXPECT_STREQ(text, separate);
  EXPECT_STREQ(text, "Para\r\n\r\nLine\r\nend");

  char small[5] = {'#', '#', '#', '#', '#'};
  EXPECT_EQ(HtmlToPlain("abcdef</b>", small, 4), 3u);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(small[4], '#');
  char untouched = '#';
  EXPECT_EQ(HtmlToPlain("abc", &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
  char empty[4];
  EXPECT_EQ(HtmlToPlain(nullptr, empty, sizeof empty), 0u);
  EXPECT_STREQ(empty, "");
}

}  // namespace
