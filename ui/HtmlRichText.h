// The text view's rich-text fallback: where no browser shows the intro or licence text, a
// rich edit control shows the basic markup as formatted text instead of the bare words.
//
// The markup is read as HTML is (runs of white space become one space, none at the start of
// a line) and turned into a complete RTF document for the control to read:
//   - <b>/<strong> bold, <i>/<em> italic, <u> underlined; nested and unbalanced tags count
//     (a closing tag without an opening one does nothing);
//   - <br> a line break; <p>, <h1>..<h6> a blank line before and after, <div>, <ul>, <ol>,
//     <li>, <tr> and <hr> at least a line break; headings bold and larger (h1 twice the base
//     size, h2 1.5 times, h3 1.25 times, h4..h6 the base size);
//   - <li> a black circle (in <ul>) or its number (in <ol>: "1.", "2.", ...) with a hanging indent
//     that grows with the list's depth;
//   - <font color="..."> the colour of its text: "#rrggbb", "#rgb" or one of sixteen names
//     (the colours of the HTML standard); <a href="..."> link text, blue and underlined;
//   - the contents of <script>, <style>, <title> and of comments are dropped, as is every
//     other tag; the entities &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric ones give their
//     character, any other entity (from '&' to a ';' among the next 20 characters) is
//     dropped, and a '&' without such a ';' stays;
//   - a '<' not followed by a letter, '/', '!' or '?' is text.
// The text comes in UTF-16 and every character outside ASCII is written as an RTF Unicode
// escape, so the control shows it whatever the code page.
#pragma once
#include <cstddef>

#include "platform/Types.h"

// The size of the document's ordinary text, in half points (the RTF unit), when the control
// cannot tell its own: 9 points.
constexpr int kRichTextDefaultHalfPoints = 18;
// The largest size taken for ordinary text (a heading is twice as large: RTF sizes end at
// 3276 half points).
constexpr int kRichTextLargestHalfPoints = 1000;

// Writes the RTF document for html (null counts as empty) into out, which has room for
// capacity bytes, and NUL-terminates it. baseHalfPoints is the size of ordinary text; values
// below 2 or above kRichTextLargestHalfPoints take kRichTextDefaultHalfPoints. Returns the
// document's length without the terminator; when that length is not below capacity, nothing
// is written (out may then be null), so a first call with capacity 0 measures the buffer a
// second call needs.
size_t HtmlToRichText(const WideChar* html, int baseHalfPoints, char* out, size_t capacity);
