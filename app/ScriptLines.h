// Reading the module's script (the archive comment): lines split into keyword and value,
// values split into comma fields, the text blocks that follow "Text" and "License", and the
// backslash escapes of the temporary-mode question. The script is 8-bit text in the ANSI code
// page; everything here works on caller buffers and never reads past the script's NUL.
#pragma once
#include <cstddef>

#include "platform/Types.h"

// A text block is collected in a heap buffer of this size; it ends before a line that would
// take it past kScriptBlockLimit characters, leaving room for the line's "\r\n" and the NUL.
constexpr size_t kScriptBlockCapacity = 65536;
constexpr size_t kScriptBlockLimit = 65531;

// Takes the next line of text into keyword (capacity bytes, always terminated) and returns the
// position after it, or null at the end of the text (null text, or its next byte is the NUL).
//
// A line ends at LF, at CR LF or at a lone CR. A line longer than capacity - 1 bytes
// is cut there without consuming the rest (cut = true): the next call returns the rest as a
// line of its own. Nothing is trimmed.
//
// With a value buffer (also capacity bytes), the first '=' of the line takes no room and ends
// the keyword (hadEquals = true); the text after it is expanded from the environment into
// value ("%NAME%", platform/Environment.h). When the expansion does not fit capacity the value
// keeps the text unexpanded: a cut expansion would be a different path or command. Without an
// '=' the value is empty. Without a value buffer, '=' is an ordinary byte and nothing is
// expanded. A capacity below 2 reads nothing.
const char* NextScriptLine(const char* text, char* keyword, char* value, size_t capacity,
                           bool& cut, bool& hadEquals);

// Copies the next comma field of a value into field (capacity bytes, always terminated) and
// returns where the following field starts, or null when the value is used up (the field is
// then empty). The rules:
// - A ',' outside quotes ends the field; it and the spaces and tabs after it are skipped.
//   Spaces before a comma and at the start of the value stay.
// - A '"' opens a quoted part only when another '"' follows somewhere later in the value,
//   else it is an ordinary character; inside a quoted part commas are ordinary and the next
//   '"' closes it. Opening and closing quotes are not copied.
// - Two '"' in a row are one literal '"', except when they begin a field outside a quoted part
//   and are followed by a ',' or the end: then they are an empty quoted part.
// Commas, quotes, spaces and tabs are never trail bytes of a double-byte character, so the
// walk is a byte walk. A field longer than capacity - 1 bytes is cut; the walk goes on to the
// field's end.
const char* NextScriptField(const char* text, char* field, size_t capacity);

// Reads the block of lines that follows a "Text" or "License" line (text is the position after
// that line) and returns it as a new heap text (MemAlloc, kScriptBlockCapacity bytes) owned by
// the caller. Lines are read without a value buffer: no '=' split, no expansion. While the
// block is still empty, lines that begin with '{' are skipped; a line that begins with '}', the
// end of the script, or a line that would take the block past kScriptBlockLimit ends it. Each
// added line loses the trailing spaces of the collected text and gains "\r\n", unless the line
// was cut (its rest continues it). A failed allocation ends the run (OutOfMemory).
char* ReadScriptBlock(const char* text);

// Rewrites text in place: backslash 'n' becomes a line feed, two backslashes become one, every
// other character stays. Double-byte characters are stepped over whole (process lead-byte
// table), so a trail byte that equals a backslash is not an escape.
void ExpandBackslashEscapes(char* text);
