// Texts the user sees: the string table by id, the optional translation table that a module
// file may carry before its archive, and the reading order it selects.
//
// A translation table is a block of lines 'kkkkkkkk="text"', where the key is the CRC-32 (from
// all ones, complemented, as 8 lower-case hex digits) over a kind byte ('s' for string-table
// texts, '$' for dialog texts), the context (a dialog's resource name, none for 's') and the
// untranslated text. In the file the block starts with "***messages**" and lies before the
// archive's marker; after loading, its lines are separated by form feeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include "ui/TextIds.h"

enum TextKind : char { TextKindString = 's', TextKindDialog = '$' };

struct MessageTable {
  char* text = nullptr;     // the decoded lines, separated by form feeds, NUL-terminated; owned
  int32_t size = 0;         // length of text
  bool rightToLeft = false; // every dialog is laid out right to left

  MessageTable() = default;
  ~MessageTable();
  MessageTable(const MessageTable&) = delete;
  MessageTable& operator=(const MessageTable&) = delete;
  void Clear();
};

// Room of a text returned by LoadText, and how many of them stay valid at once.
constexpr size_t kLoadedTextCapacity = 256;
constexpr size_t kLoadedTextBuffers = 8;

// String `id` (a TextId) of the string table in the ANSI code page (UTF-8 on POSIX), translated
// through the table in use (kind 's'). An id the table does not hold gives an empty text. The text
// lives in one of 8 buffers used in turn: it stays valid until 8 more texts are loaded.
const char* LoadText(TextId id);

// Texts that take the place of the string table's (the kiv tool's English texts); the source
// answers null for an id it does not replace. Null: the string table alone (the module).
using TextSource = const char* (*)(TextId id);
void UseTextSource(TextSource source);

// The table LoadText translates through (the module sets it after loading; null for none).
void UseMessageTable(const MessageTable* table);
const MessageTable* CurrentMessageTable();

// Writes the translation of text, or a copy of it when the table is null or has none, into
// out (outCapacity bytes, at least 1; longer results are cut on a whole character). out may
// be text itself. context may be null. A translation whose '%' conversions (in order, "%%"
// aside) differ from the text's is not used: the table comes from the module file, and a
// text shown with one argument, or with none, must stay so after translation.
void Translate(const MessageTable* table, const char* text, char* out, size_t outCapacity,
               const char* context, char kind);

// The key of a text: 8 lower-case hex digits and a NUL written to key.
void MessageKey(const char* text, const char* context, char kind, char key[9]);

// A table block is read from its marker on, this many bytes at most.
constexpr size_t kMessageTableLimit = 65536;

// The outcome of loading a table: converted to bool, whether it was loaded. MessagesNoMemory
// asks the caller to end the run for lack of memory.
enum MessageLoad : int32_t { MessagesNotLoaded = 0, MessagesLoaded = 1, MessagesNoMemory = 2 };

// Reads the translation table from a file; a name without a path separator is taken from the
// module's own folder. A missing file, an unreadable file or no table leaves the table empty
// (the built-in texts are used) and returns MessagesNotLoaded.
MessageLoad LoadMessageTable(MessageTable& table, const char* fileName);

// Where LoadMessageTable reads: `count` bytes at `offset`; the number read (0 at the end),
// or -1 on failure.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  virtual int64_t ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
};
MessageLoad LoadMessageTableFrom(MessageTable& table, MessageSource& source);

// Decodes a table block in place: \n, \r, \t, \" and \\ become their characters (any other
// backslash stays), raw CR and LF become form feeds, a NUL ends the text. Returns the new
// length; text[length] is 0. text must have room for size + 1 bytes.
size_t DecodeMessageBlock(char* text, size_t size);

// Sets table.rightToLeft: the module has a dialog resource named "RTL", or the table
// translates "LTR" (kind '$', context "LTR") to exactly "RTL".
void DetectReadingOrder(MessageTable& table);
