// The document the text view loads into the browser: the text wrapped in an html element,
// with a header that names UTF-8 as its character set, converted to UTF-8 behind a
// byte-order mark; where UTF-8 is not used (Windows 95) the text stays in the ANSI code page
// without header or mark.
#pragma once
#include <cstddef>

// The fixed texts around the text; the character-set name is the start of kHtmlHeaderEnd.
constexpr char kHtmlDocumentStart[] = "<html>";
constexpr char kHtmlHeaderStart[] = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=";
constexpr char kHtmlHeaderEnd[] = "utf-8\"></head>";
constexpr char kHtmlDocumentEnd[] = "</html>";

// Builds the document for text (ANSI, NUL-terminated) into block, which has room for
// capacity bytes, at least HtmlBufferSize(strlen(text)), and is zero-filled:
//   1. "<html>", then with utf8 the header (kHtmlHeaderStart, kHtmlHeaderEnd);
//   2. when the text, after its leading spaces, begins with "<html>" (any case), what follows
//      that tag; otherwise the whole text and "</html>";
//   3. when the text has no closing tag (plain text), PlainToHtml over the whole document;
//   4. with utf8, the document converted from the ANSI code page to UTF-8 and written after
//      the byte-order mark EF BB BF; when a conversion fails (or its result would not fit),
//      the document stays in the ANSI code page and the first letter of the header's
//      character-set name becomes '_', so that the browser falls back to its default.
// Returns the document's length in bytes (the block's bytes after it stay zero); 0, with
// nothing built, when the capacity is below HtmlBufferSize of the text's length. Without
// memory for the conversion the document stays ANSI as when a conversion fails.
size_t BuildHtmlDocument(const char* text, bool utf8, char* block, size_t capacity);
