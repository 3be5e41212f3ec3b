// A small JSON reader for the reference manifest (objects, arrays, strings with escapes,
// numbers, true, false, null). Strings come out as UTF-8.
#pragma once
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mini_json {

// Parsed JSON node: only the members matching kind are filled and the rest keep their defaults, so
// a String node has empty items and fields.
struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> fields;

  // A missing key returns one shared static Null value instead of inserting an entry. This lets
  // lookups chain on a const tree: manifest["x"]["y"].text is empty when x is absent.
  const Value& operator[](const std::string& key) const {
    static const Value none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
  }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

// Recursive-descent parser over a borrowed string. Only a reference is kept, so the source must
// outlive the parser.
class Parser {
 public:
  explicit Parser(const std::string& source) : s(source) {}

  // Succeeds only when one value is read and nothing but whitespace follows it. On failure, out
  // may hold a partly built tree.
  bool Parse(Value& out) {
    if (!ParseValue(out)) return false;
    SkipSpace();
    return pos == s.size();
  }

 private:
  void SkipSpace() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\r' || s[pos] == '\t')) ++pos;
  }
  // Moves pos past word only when the whole word matches at pos. A short match such as "tru" fails
  // and leaves pos where it was.
  bool Literal(const char* word) {
    const std::string w(word);
    if (s.compare(pos, w.size(), w) != 0) return false;
    pos += w.size();
    return true;
  }
  // Encodes a code point as one to four UTF-8 bytes. For example, 0xE9 gives 0xC3 (0xC0 | 3) then
  // 0xA9 (0x80 | 0x29).
  static void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Reads exactly four characters as hexadecimal with strtoul. Fails only when fewer than four
  // characters remain.
  bool Hex4(unsigned long& v) {
    if (pos + 4 > s.size()) return false;
    v = std::strtoul(s.substr(pos, 4).c_str(), nullptr, 16);
    pos += 4;
    return true;
  }
  // Appends the decoded text to out, so callers pass an empty string. pos must stand on the
  // opening quote and ends just past the closing one.
  bool ParseString(std::string& out) {
    if (s[pos] != '"') return false;
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
      char c = s[pos++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= s.size()) return false;
      c = s[pos++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned long cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s.compare(pos, 2, "\\u") == 0) {
            pos += 2;
            unsigned long low;
            if (!Hex4(low)) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default: out += c; break;
      }
    }
    // Running out of input before the closing quote is a failure.
    if (pos >= s.size()) return false;
    ++pos;
    return true;
  }
  bool ParseValue(Value& v) {
    SkipSpace();
    if (pos >= s.size()) return false;
    const char c = s[pos];
    if (c == '{') {
      v.kind = Value::Object;
      ++pos;
      SkipSpace();
      if (s[pos] == '}') return ++pos, true;
      for (;;) {
        SkipSpace();
        std::string key;
        if (!ParseString(key)) return false;
        SkipSpace();
        if (s[pos++] != ':') return false;
        // The value is parsed straight into the map slot for key.
        if (!ParseValue(v.fields[key])) return false;
        SkipSpace();
        if (s[pos] == ',') { ++pos; continue; }
        if (s[pos] == '}') return ++pos, true;
        return false;
      }
    }
    if (c == '[') {
      v.kind = Value::Array;
      ++pos;
      SkipSpace();
      if (s[pos] == ']') return ++pos, true;
      for (;;) {
        // The element is appended first and then filled in place, so on failure the array keeps a
        // partial last item.
        v.items.emplace_back();
        if (!ParseValue(v.items.back())) return false;
        SkipSpace();
        if (s[pos] == ',') { ++pos; continue; }
        if (s[pos] == ']') return ++pos, true;
        return false;
      }
    }
    if (c == '"') {
      v.kind = Value::String;
      return ParseString(v.text);
    }
    if (Literal("true")) { v.kind = Value::Bool; v.boolean = true; return true; }
    if (Literal("false")) { v.kind = Value::Bool; return true; }
    if (Literal("null")) { v.kind = Value::Null; return true; }
    char* end = nullptr;
    // strtod decides how many characters form the number. If it consumed none, the text at pos is
    // not a value.
    v.number = std::strtod(s.c_str() + pos, &end);
    if (end == s.c_str() + pos) return false;
    v.kind = Value::Number;
    pos = static_cast<size_t>(end - s.c_str());
    return true;
  }

  // Borrowed reference; pos is the index of the next unread character.
  const std::string& s;
  size_t pos = 0;
};

}  // namespace mini_json
