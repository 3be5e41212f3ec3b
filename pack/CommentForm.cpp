/*
 * Decides whether a comment file is stored as its bytes or as UTF-16LE. A FF FE mark is taken as
 * UTF-16 and copied without the mark. Otherwise valid UTF-8 is converted when asked, when marked
 * or when not plain ASCII.
 */
#include "pack/CommentForm.h"

#include <string>

#include "platform/CodePage.h"

namespace {

// Valid UTF-8 without NUL bytes; plainAscii tells whether every byte is below 0x80.
bool IsUtf8(const std::string& text, bool& plainAscii) {
  plainAscii = true;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == 0) return false;
    if (c < 0x80) {
      ++at;
      continue;
    }
    plainAscii = false;
    size_t length = 0;
    const uint32_t code = NextUtf8CodePoint(text.c_str() + at, &length);
    // U+FFFD stands for a broken sequence unless it was written out as such.
    if (code == 0xFFFD && text.compare(at, 3, "\xEF\xBF\xBD") != 0) return false;
    at += length;
  }
  return true;
}

bool ToUtf16Bytes(const std::string& text, std::vector<uint8_t>& stored) {
  // UTF-16 never takes more units than UTF-8 takes bytes, plus one for the terminator.
  std::vector<WideChar> wide(text.size() + 1);
  if (!Utf8ToUtf16(text.c_str(), wide.data(), wide.size())) return false;
  stored.clear();
  // The loop stops at the terminator; IsUtf8 has already refused embedded NULs, so nothing is cut
  // short.
  for (size_t i = 0; wide[i] != 0; ++i) {
    stored.push_back(static_cast<uint8_t>(wide[i] & 0xFF));
    stored.push_back(static_cast<uint8_t>(wide[i] >> 8));
  }
  return true;
}

}  // namespace

bool PrepareComment(const std::vector<uint8_t>& file, CommentForm form,
                    std::vector<uint8_t>& stored, bool& wide) {
  wide = false;
  if (form != CommentBytes && file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE) {
    stored.assign(file.begin() + 2, file.end());
    wide = true;
    return true;
  }
  if (form != CommentBytes) {
    const bool marked = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
    const std::string text(file.begin() + (marked ? 3 : 0), file.end());
    bool plainAscii = true;
    const bool utf8 = IsUtf8(text, plainAscii);
    // Unmarked plain ASCII under CommentAuto stays bytes, since both forms would show the same.
    if (utf8 && (form == CommentUtf16 || marked || !plainAscii)) {
      wide = ToUtf16Bytes(text, stored);
      return wide;
    }
    // Under CommentAuto, text that is not UTF-8 falls through and is stored whole, including any
    // EF BB BF.
    if (form == CommentUtf16) return false;
  }
  stored = file;
  return true;
}
