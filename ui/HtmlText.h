// The text converters of the HTML text view: the start dialog's intro text and the licence
// come from the archive comment and may be plain text or HTML. Plain text is turned into
// HTML before it is shown (blank lines and runs of spaces kept visible), and where no
// browser can show HTML the text is reduced to plain text for an ordinary control.
//
// The texts are outside input: every function here reads only up to the terminating NUL and
// writes only inside the room it is given. Texts are processed byte by byte; the bytes the
// converters look at ('<', '>', '/', '&', ';', space, CR, LF) are all below 0x40 and so
// never the trail byte of a double-byte character.
#pragma once
#include <cstddef>

// Bytes a buffer must hold to convert a text of textLength bytes in place: every byte may
// become "&nbsp;" (6 bytes), and 256 more cover the style prefix that PlainToHtml adds and
// the terminator. 0 when that size does not fit a size_t (the caller then has no buffer).
constexpr size_t kHtmlBytesPerChar = 6;
constexpr size_t kHtmlBufferExtra = 256;
size_t HtmlBufferSize(size_t textLength);

// How far after "</" the closing '>' may lie for the text to count as HTML.
constexpr size_t kClosingTagWindow = 18;
// How far after '&' the ';' of an entity may lie.
constexpr size_t kEntityWindow = 20;

// True when somewhere in text a '<' is directly followed by '/' and a '>' is one of the
// kClosingTagWindow bytes after the '/' (bytes before the terminator only). Null: false.
bool HasClosingTag(const char* text);

// Turns plain text into HTML in place. The result starts with a style element that sets
// the font, then the text with:
//   - each run of two or more CR LF pairs replaced by one "<br>" per pair but the last
//     (a blank line between paragraphs gives one "<br>"); a single CR LF stays, which HTML
//     shows as a space;
//   - each space that directly follows a space replaced by "&nbsp;" (the first stays);
//   - every other byte unchanged.
// capacity is the size of the buffer text lies in; HtmlBufferSize(strlen(text)) always
// suffices. Returns false, leaving the text unchanged, when the result and its terminator
// would not fit. No memory is allocated.
bool PlainToHtml(char* text, size_t capacity);

// Reduces HTML to plain text for a control that shows text only. Writes into out, which has
// room for capacity bytes (strlen(text) + 1 always suffices: the result is never longer than
// the input); out may be text itself. The result is cut at capacity - 1 bytes and always
// NUL-terminated (capacity 0 writes nothing). Returns the length written.
//
// When the text holds a closing tag (see HasClosingTag), it is taken as HTML: CR and LF
// become a space, except at the start or after a space, and an entity, from '&' to a ';'
// among the kEntityWindow bytes that follow, is dropped ('&' without such a ';' stays).
// In every text:
//   - a space is dropped when the last byte written is a space (runs become one space);
//   - "</p>" (any case) writes CR LF CR LF and "<br>" (any case) writes CR LF;
//   - "<style>" (any case) and everything up to and including the next "</style>" are
//     dropped, up to the end when there is none;
//   - any other '<' and everything up to and including the next '>' are dropped, up to the
//     end when there is none.
size_t HtmlToPlain(const char* text, char* out, size_t capacity);
