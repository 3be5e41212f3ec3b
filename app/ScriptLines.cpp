#include "app/ScriptLines.h"

#include <cstring>

#include "platform/Dbcs.h"
#include "platform/Environment.h"
#include "platform/Memory.h"
#include "run/ErrorReport.h"

const char* NextScriptLine(const char* text, char* keyword, char* value, size_t capacity,
                           bool& cut, bool& hadEquals) {
  cut = false;
  hadEquals = false;
  if (capacity == 0) return nullptr;
  keyword[0] = '\0';
  if (value != nullptr) value[0] = '\0';
  if (text == nullptr || *text == '\0' || capacity < 2) return nullptr;

  size_t length = 0;
  size_t valueAt = 0;  // where the value starts inside keyword, when hadEquals
  const char* p = text;
  for (;;) {
    const char c = *p;
    if (c == '\0') break;
    if (c == '\n') {
      ++p;
      break;
    }
    if (c == '\r') {
      // A CR LF pair is one line end. A lone CR ends the line alone: taking the next byte
      // with it would cut the first character off every line of a CR-only script.
      ++p;
      if (*p == '\n') ++p;
      break;
    }
    if (length == capacity - 1) {
      cut = true;
      break;
    }
    ++p;
    if (c == '=' && value != nullptr && !hadEquals) {
      hadEquals = true;
      valueAt = length;
      continue;
    }
    keyword[length++] = c;
  }
  keyword[length] = '\0';

  if (hadEquals) {
    const char* raw = keyword + valueAt;
    if (!ExpandEnvironmentText(raw, value, capacity)) {
      std::memcpy(value, raw, length - valueAt + 1);  // fits: raw is shorter than capacity
    }
    value[capacity - 1] = '\0';
    keyword[valueAt] = '\0';
  }
  return p;
}

const char* NextScriptField(const char* text, char* field, size_t capacity) {
  if (capacity == 0) return nullptr;
  field[0] = '\0';
  if (text == nullptr || *text == '\0') return nullptr;

  size_t length = 0;
  auto put = [&](char c) {
    if (length < capacity - 1) field[length++] = c;
  };
  bool quoted = false;
  const char* p = text;
  while (*p != '\0') {
    const char c = *p;
    if (c == ',' && !quoted) {
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
      break;
    }
    if (c != '"') {
      put(c);
      ++p;
      continue;
    }
    if (p[1] == '"') {
      // An empty quoted part only as a whole field; anywhere else one literal quote.
      const bool emptyField = !quoted && p == text && (p[2] == ',' || p[2] == '\0');
      if (!emptyField) put('"');
      p += 2;
      continue;
    }
    ++p;
    if (quoted) {
      quoted = false;  // the closing quote
    } else if (std::strchr(p, '"') != nullptr) {
      quoted = true;   // an opening quote with a closing one somewhere after it
    } else {
      put('"');        // a lone quote is an ordinary character
    }
  }
  field[length] = '\0';
  return p;
}

char* ReadScriptBlock(const char* text) {
  char* block = static_cast<char*>(MemAlloc(kScriptBlockCapacity));
  if (block == nullptr) OutOfMemory();
  size_t length = 0;
  block[0] = '\0';

  char line[kScriptLineCapacity];
  bool cut = false;
  bool hadEquals = false;
  while ((text = NextScriptLine(text, line, nullptr, sizeof line, cut, hadEquals)) != nullptr) {
    if (line[0] == '{' && length == 0) continue;
    if (line[0] == '}') break;
    const size_t lineLength = std::strlen(line);
    if (length + lineLength > kScriptBlockLimit) break;
    std::memcpy(block + length, line, lineLength);
    length += lineLength;
    while (length > 0 && block[length - 1] == ' ') --length;
    if (!cut) {
      block[length++] = '\r';
      block[length++] = '\n';
    }
  }
  block[length] = '\0';
  return block;
}

void ExpandBackslashEscapes(char* text) {
  char* out = text;
  const char* p = text;
  while (*p != '\0') {
    if (p[0] == '\\' && p[1] == 'n') {
      *out++ = '\n';
      p += 2;
    } else if (p[0] == '\\' && p[1] == '\\') {
      *out++ = '\\';
      p += 2;
    } else {
      const char* next = NextCharPos(p);
      while (p < next) *out++ = *p++;
    }
  }
  *out = '\0';
}
