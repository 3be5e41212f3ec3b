// The rich-text fallback of the text view: markup in, the RTF document a rich edit control
// reads out.
#include "ui/HtmlRichText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The document's start with no font colours: the colour table holds the link blue only.
const std::string kHead = "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue255;}\\fs18 ";

std::u16string Wide(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

std::string Rtf(const std::u16string& html, int base = 18) {
  const size_t length = HtmlToRichText(html.c_str(), base, nullptr, 0);
  std::vector<char> out(length + 1 + 8, '#');
  EXPECT_EQ(HtmlToRichText(html.c_str(), base, out.data(), length + 1), length);
  EXPECT_EQ(out[length], '\0');
  EXPECT_EQ(out[length + 1], '#');
  return std::string(out.data(), length);
}

// The document's text between the head and the closing brace, without the paragraph end
// that closes any text.
std::string Body(const std::u16string& html) {
  const std::string rtf = Rtf(html);
  const std::string end = "\\par\r\n}";
  if (rtf == kHead + "}") return "";
  if (rtf.compare(0, kHead.size(), kHead) != 0 || rtf.size() < kHead.size() + end.size() ||
      rtf.compare(rtf.size() - end.size(), end.size(), end) != 0) {
    return "<bad frame> " + rtf;
  }
  return rtf.substr(kHead.size(), rtf.size() - kHead.size() - end.size());
}

TEST(HtmlRichText, MarkupBecomesFormattedText) {
  struct Case {
    const char* html;
    std::string body;
  };
  const std::string item = "\\pard\\fi-240\\li360\\tx360 ";
  const Case cases[] = {
      {"", ""},
      {"plain words", "\\pard plain words"},
      // White space as HTML has it: runs are one space, none at the start of a line.
      {"  a \t\r\n  b  ", "\\pard a b"},
      {"<b>bold</b> text", "\\pard \\b bold \\b0 text"},
      {"<STRONG>s</Strong><em>e</em><I>i</I>", "\\pard \\b s\\b0\\i ei"},
      {"<b><b>x</b>y</b>z", "\\pard \\b xy\\b0 z"},  // nesting counts
      {"</b>x<b>", "\\pard x"},                     // a closing tag alone does nothing
      // The space after an underline is not underlined; the one before it neither.
      {"a <u>under</u> next", "\\pard a \\ul under\\ulnone  next"},
      {"one<br>two<br/>three", "\\pard one\\par\r\n\\pard two\\par\r\n\\pard three"},
      {"<br>x", "\\par\r\n\\pard x"},
      {"<p>One</p><p>Two</p>", "\\pard One\\par\r\n\\par\r\n\\pard Two"},
      {"<p>x</p>", "\\pard x"},  // nothing before the first text, nothing after the last
      {"<div>a</div><div>b</div>", "\\pard a\\par\r\n\\pard b"},
      {"<h1>Title</h1>body", "\\pard \\b\\fs36 Title\\par\r\n\\par\r\n\\pard \\b0\\fs18 body"},
      {"<h2>A</h2><h3>B</h3><h4>C</h4>",
       "\\pard \\b\\fs27 A\\par\r\n\\par\r\n\\pard \\fs22 B\\par\r\n\\par\r\n\\pard \\fs18 C"},
      {"<ul><li>a</li><li>b</li></ul>after",
       (item + "\\u9679?\\tab a\\par\r\n" + item + "\\u9679?\\tab b\\par\r\n\\pard after")},
      {"<ol><li>x<li>y</ol><ol><li>z</ol>",
       (item + "1.\\tab x\\par\r\n" + item + "2.\\tab y\\par\r\n" + item + "1.\\tab z")},
      {"<ul><li>a<ol><li>b</ol></ul>",
       (item + "\\u9679?\\tab a\\par\r\n\\pard\\fi-240\\li720\\tx720 1.\\tab b")},
      {"<li>alone", (item + "\\u9679?\\tab alone")},
      // The default intro's shape: two line breaks between items are two blank lines.
      {"<ul><li>Click <b>Install</b>.</li><br><br><lI>Next</lI></ul>",
       (item + "\\u9679?\\tab Click \\b Install\\b0 .\\par\r\n\\par\r\n\\par\r\n" + item +
        "\\u9679?\\tab Next")
           },
      {"see <a href=\"x.htm\">here</a>.", "\\pard see \\ul\\cf1 here\\ulnone\\cf0 ."},
      {"<a name=top>anchor</a>", "\\pard anchor"},
      {"a &amp; b &lt;c&gt; &quot;&apos;", "\\pard a & b <c> \"'"},
      {"x&nbsp;&nbsp;y &#65;&#x42;&#X43;", "\\pard x\\~\\~y ABC"},
      {"&copy; AT&T", "\\pard AT&T"},
      {"a&T b;c &;&#0;&#xD800;&#1114112;&#x;&#1a;!", "\\pard ac !"},  // dropped entities
      {"&#128512;", "\\pard \\u-10179?\\u-8704?"},
      {"a\\b{c}", "\\pard a\\\\b\\{c\\}"},
      {"<style>p{}</style><script>if (a</b) x();</script><TITLE>T</title><!-- <b> -->ok",
       "\\pard ok"},
      {"<script>never closed", ""},
      {"a < b <> c", "\\pard a < b <> c"},
      {"x<b", "\\pard x"},
      {"<?xml?><!DOCTYPE html>y", "\\pard y"},
      {"<bogus attr=1>t</bogus><blockquotex>u", "\\pard tu"},
      {"tab\x01stop", "\\pard tabstop"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(Wide(c.html)), c.body) << c.html;
}

TEST(HtmlRichText, TextOutsideAsciiIsWrittenAsUnicodeEscapes) {
  // "中文！" with a hard space: U+4E2D, U+6587, U+FF01 (negative as a signed 16-bit number).
  EXPECT_EQ(Body(u"<b>\u4E2D\u6587</b>\uFF01\u00A0"), "\\pard \\b \\u20013?\\u25991?\\b0 \\u-255?\\~");
  EXPECT_EQ(Body(u"caf\u00E9"), "\\pard caf\\u233?");
}

TEST(HtmlRichText, FontColoursFillTheColourTable) {
  EXPECT_EQ(Rtf(u"<font color=\"#ff0000\">red</font> <FONT COLOR=navy>n<font size=2>m</font></font>"
                u" <font color='#0f8'>g</font><font color=bogus>d</font>"),
            "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;"
            "\\red0\\green0\\blue128;\\red0\\green255\\blue136;}\\fs18 "
            "\\pard \\cf2 red \\cf3 nm \\cf4 g\\cf0 d\\par\r\n}");
  // The same colour twice is one entry; a link inside a colour is still link blue.
  EXPECT_EQ(Rtf(u"<font color=Red>a<a href=#>b</a>c</font><font color=#FF0000>d</font>"),
            "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\\fs18 "
            "\\pard \\cf2 a\\ul\\cf1 b\\ulnone\\cf2 cd\\par\r\n}");
}

TEST(HtmlRichText, ColoursBeyondTheTableKeepTheColourAroundThem) {
  // Seventeen nested colours #000001 .. #000011: the table takes sixteen, and the text in
  // the seventeenth keeps the sixteenth's (#000010, index 17).
  std::string html;
  for (int i = 1; i <= 17; ++i) {
    char tag[32];
    std::snprintf(tag, sizeof tag, "<font color=#%06x>", i);
    html += tag;
  }
  html += "x";
  const std::string rtf = Rtf(Wide(html.c_str()));
  EXPECT_NE(rtf.find("\\red0\\green0\\blue16;}\\fs18 "), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\blue17;"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.substr(rtf.size() - 20), "\\pard \\cf17 x\\par\r\n}");
}

TEST(HtmlRichText, BaseSizeScalesHeadings) {
  EXPECT_EQ(Rtf(u"<h1>T</h1>x", 24),
            "{\\rtf1\\ansi{\\colortbl;\\red0\\green0\\blue255;}\\fs24 "
            "\\pard \\b\\fs48 T\\par\r\n\\par\r\n\\pard \\b0\\fs24 x\\par\r\n}");
  EXPECT_EQ(Rtf(u"x", 0), kHead + "\\pard x\\par\r\n}");
  EXPECT_EQ(Rtf(u"x", 100000), kHead + "\\pard x\\par\r\n}");
}

TEST(HtmlRichText, ShortBufferIsLeftAloneAndNullIsEmpty) {
  const size_t length = HtmlToRichText(u"<b>x</b>", 18, nullptr, 0);
  EXPECT_EQ(length, kHead.size() + std::string("\\pard \\b x\\par\r\n}").size());
  std::vector<char> out(length, '#');
  EXPECT_EQ(HtmlToRichText(u"<b>x</b>", 18, out.data(), out.size()), length);
  for (char c : out) EXPECT_EQ(c, '#');
  char empty[64];
  EXPECT_EQ(HtmlToRichText(nullptr, 18, empty, sizeof empty), kHead.size() + 1);
  EXPECT_EQ(std::string(empty), kHead + "}");
}

TEST(HtmlRichText, DeepNestingStaysBounded) {
  // Lists deeper than eight keep the eighth level's indent; every closing tag still pairs.
  std::u16string html;
  for (int i = 0; i < 12; ++i) html += u"<ul>";
  html += u"<li>deep";
  for (int i = 0; i < 12; ++i) html += u"</ul>";
  html += u"<li>top";
  EXPECT_EQ(Body(html), "\\pard\\fi-240\\li2880\\tx2880 \\u9679?\\tab deep\\par\r\n"
                        "\\pard\\fi-240\\li360\\tx360 \\u9679?\\tab top");
}

}  // namespace
