#include "ui/HtmlRichText.h"

#include <cstdint>

#include "ui/HtmlText.h"

namespace {

// Colours as 0xRRGGBB. The RTF colour table holds the automatic colour (index 0), the link
// colour (index 1), then the colours of <font> tags in order of first use, at most
// kFontColourLimit of them; text of any further colour keeps the colour around it.
constexpr uint32_t kLinkColour = 0x0000FF;
constexpr int kLinkColourIndex = 1;
constexpr int kFirstFontColourIndex = 2;
constexpr size_t kFontColourLimit = 16;

struct NamedColour {
  const char* name;
  uint32_t rgb;
};
constexpr NamedColour kNamedColours[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000},   {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
    {"green", 0x008000}, {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
    {"navy", 0x000080},  {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},
};

// Nesting kept exactly up to these depths; deeper <font> tags keep the colour around them
// and deeper lists the indent of the deepest kept one, while their closing tags still pair.
constexpr int kFontDepthLimit = 16;
constexpr int kListDepthLimit = 8;

// Paragraph layout in twips (1/1440 inch): a list item's text starts kListIndent per level
// in, its marker kMarkerHang before that.
constexpr int kListIndent = 360;
constexpr int kMarkerHang = 240;

// The marker of an item in a bulleted list: U+25CF, a black circle, which the fonts of
// Chinese systems all have (the usual small bullet, U+2022, is missing from some of them).
constexpr char kBulletMarker[] = "\\u9679?\\tab ";

// The tags acted on besides the headings, by what they do.
enum TagKind : uint8_t {
  TagBold, TagItalic, TagUnderline, TagBreak, TagParagraph, TagList, TagOrderedList, TagItem,
  TagBlock, TagLink, TagFont, TagHidden
};
struct KnownTag {
  const char* name;
  TagKind kind;
};
constexpr KnownTag kKnownTags[] = {
    {"b", TagBold},         {"strong", TagBold},       {"i", TagItalic},     {"em", TagItalic},
    {"u", TagUnderline},    {"ins", TagUnderline},     {"br", TagBreak},     {"p", TagParagraph},
    {"ul", TagList},        {"ol", TagOrderedList},    {"li", TagItem},      {"div", TagBlock},
    {"tr", TagBlock},       {"hr", TagBlock},          {"table", TagBlock},  {"center", TagBlock},
    {"blockquote", TagBlock}, {"dt", TagBlock},        {"dd", TagBlock},     {"a", TagLink},
    {"font", TagFont},      {"script", TagHidden},     {"style", TagHidden}, {"title", TagHidden},
};
// Longest tag name acted on ("blockquote") and its terminator.
constexpr size_t kTagNameCapacity = 11;

constexpr WideChar kNoBreakSpace = 0xA0;
// A paragraph's end; the line end only makes the document readable.
constexpr char kParagraphEnd[] = "\\par\r\n";

bool IsSpace(WideChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsLetter(WideChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(WideChar c) { return c >= '0' && c <= '9'; }
WideChar Lower(WideChar c) { return (c >= 'A' && c <= 'Z') ? static_cast<WideChar>(c - 'A' + 'a') : c; }

int HexValue(WideChar c) {
  if (IsDigit(c)) return c - '0';
  c = Lower(c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// True when the n characters at p equal word (lower case) in any case.
bool SameNoCase(const WideChar* p, size_t n, const char* word) {
  size_t i = 0;
  for (; i < n && word[i] != 0; ++i) {
    if (Lower(p[i]) != static_cast<WideChar>(word[i])) return false;
  }
  return i == n && word[i] == 0;
}

// True when text at p begins with word (lower case) in any case; stops at the terminator.
bool StartsWithNoCase(const WideChar* p, const char* word) {
  for (; *word != 0; ++p, ++word) {
    if (Lower(*p) != static_cast<WideChar>(*word)) return false;
  }
  return true;
}

// Just past the first occurrence of word (lower case) at or after p, or the terminator.
const WideChar* SkipPast(const WideChar* p, const char* word) {
  for (; *p != 0; ++p) {
    if (!StartsWithNoCase(p, word)) continue;
    while (*word++ != 0) ++p;
    return p;
  }
  return p;
}

// A colour value: "#rrggbb", "#rgb", "rrggbb" or a name. -1 when it is none of these.
int64_t ParseColour(const WideChar* value, size_t length) {
  for (const NamedColour& named : kNamedColours) {
    if (SameNoCase(value, length, named.name)) return named.rgb;
  }
  if (length > 0 && value[0] == '#') {
    ++value;
    --length;
  }
  if (length != 6 && length != 3) return -1;
  uint32_t rgb = 0;
  for (size_t i = 0; i < length; ++i) {
    const int digit = HexValue(value[i]);
    if (digit < 0) return -1;
    rgb = rgb << 4 | static_cast<uint32_t>(digit);
    if (length == 3) rgb = rgb << 4 | static_cast<uint32_t>(digit);  // #abc is #aabbcc
  }
  return rgb;
}

// The value of attribute name (lower case) among the attributes from p to end: its start and
// length, quoted or not. False when the tag has no such attribute.
bool FindAttribute(const WideChar* p, const WideChar* end, const char* name,
                   const WideChar** value, size_t* length) {
  for (; p < end; ++p) {
    if (!IsSpace(p[0]) || !StartsWithNoCase(p + 1, name)) continue;
    const WideChar* q = p + 1;
    for (const char* n = name; *n != 0; ++n) ++q;
    while (q < end && IsSpace(*q)) ++q;
    if (q >= end || *q != '=') continue;
    ++q;
    while (q < end && IsSpace(*q)) ++q;
    const WideChar quote = (q < end && (*q == '"' || *q == '\'')) ? *q++ : 0;
    const WideChar* start = q;
    while (q < end && (quote != 0 ? *q != quote : !IsSpace(*q))) ++q;
    *value = start;
    *length = static_cast<size_t>(q - start);
    return true;
  }
  return false;
}

// Writes the document into out as far as capacity reaches and counts every byte: with no
// room (capacity 0, out null) it only measures.
class RtfOutput {
 public:
  RtfOutput(char* out, size_t capacity) : out(out), capacity(capacity) {}
  void Put(char c) {
    if (length < capacity) out[length] = c;
    ++length;
  }
  void Put(const char* s) {
    while (*s != 0) Put(*s++);
  }
  // Numbers here are sizes, indents, colour parts, table indexes and signed 16-bit units.
  void PutNumber(int value) {
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0) {
      Put('-');
      magnitude = 0u - magnitude;
    }
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) Put(digits[--n]);
  }
  // A control word with a number, e.g. Word("\\fs", 24) gives "\fs24".
  void Word(const char* word, int value) {
    Put(word);
    PutNumber(value);
  }
  size_t Length() const { return length; }

 private:
  char* out;
  size_t capacity;
  size_t length = 0;
};

// The character formatting a piece of text gets.
struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int colour = 0;  // index into the colour table; 0 automatic
  int halfPoints = 0;
};

class Converter {
 public:
  Converter(int baseHalfPoints, RtfOutput* output) : base(baseHalfPoints), output(output) {}

  // The colour table: run once over the text with collecting on, before the document.
  void CollectColours(const WideChar* html) {
    collecting = true;
    RtfOutput discard(nullptr, 0);
    RtfOutput* kept = output;
    output = &discard;
    Walk(html);
    output = kept;
    collecting = false;
  }

  void WriteDocument(const WideChar* html) {
    RtfOutput& out = *output;
    out.Put("{\\rtf1\\ansi{\\colortbl;");
    PutColour(kLinkColour);
    for (size_t i = 0; i < colourCount; ++i) PutColour(colours[i]);
    out.Put('}');
    out.Word("\\fs", base);
    out.Put(' ');
    Walk(html);
    // The last paragraph ends like every other, so that its layout is taken too (a reader
    // keeps a paragraph's layout from the mark that ends it).
    if (written) out.Put(kParagraphEnd);
    out.Put('}');
  }

 private:
  void PutColour(uint32_t rgb) {
    output->Word("\\red", static_cast<int>(rgb >> 16));
    output->Word("\\green", static_cast<int>(rgb >> 8 & 0xFF));
    output->Word("\\blue", static_cast<int>(rgb & 0xFF));
    output->Put(';');
  }

  // The table index of a colour; during collection a new colour is added while there is room.
  int ColourIndex(uint32_t rgb) {
    for (size_t i = 0; i < colourCount; ++i) {
      if (colours[i] == rgb) return kFirstFontColourIndex + static_cast<int>(i);
    }
    if (!collecting || colourCount == kFontColourLimit) return -1;
    colours[colourCount++] = rgb;
    return kFirstFontColourIndex + static_cast<int>(colourCount - 1);
  }

  void Walk(const WideChar* html) {
    ResetWalk();
    const WideChar* p = html;
    while (*p != 0) {
      const WideChar c = *p;
      if (c == '<') {
        p = Tag(p);
      } else if (c == '&') {
        p = Entity(p);
      } else if (IsSpace(c)) {
        if (written && trailingBreaks == 0) pendingSpace = true;
        ++p;
      } else {
        Text(c);
        ++p;
      }
    }
  }

  void ResetWalk() {
    bold = italic = underline = heading = 0;
    inLink = false;
    fontDepth = listDepth = 0;
    pendingBreaks = trailingBreaks = 0;
    written = pendingSpace = pendingMarker = false;
    newParagraph = true;
    shown = CharFormat();
    shown.halfPoints = base;
  }

  // --- text ---

  CharFormat Wanted() const {
    CharFormat wanted;
    wanted.bold = bold > 0 || heading > 0;
    wanted.italic = italic > 0;
    wanted.underline = underline > 0 || inLink;
    wanted.colour = inLink ? kLinkColourIndex : (fontDepth > 0 ? fontColour[CappedFontDepth() - 1] : 0);
    wanted.halfPoints = HeadingHalfPoints();
    return wanted;
  }

  int HeadingHalfPoints() const {
    switch (heading) {
      case 1: return base * 2;
      case 2: return base * 3 / 2;
      case 3: return base * 5 / 4;
      default: return base;
    }
  }

  int CappedFontDepth() const { return fontDepth < kFontDepthLimit ? fontDepth : kFontDepthLimit; }
  int CappedListDepth() const { return listDepth < kListDepthLimit ? listDepth : kListDepthLimit; }

  void Text(WideChar c) {
    RtfOutput& out = *output;
    if (pendingBreaks > 0) {
      for (; pendingBreaks > 0; --pendingBreaks) out.Put(kParagraphEnd);
      newParagraph = true;
    }
    const CharFormat wanted = Wanted();
    if (newParagraph) {
      StartParagraph();
      pendingSpace = false;
    }
    // A space between words keeps the format before it unless that one is underlined and
    // the next text not: an underline never reaches past its words.
    if (pendingSpace && !(shown.underline && !wanted.underline)) {
      out.Put(' ');
      pendingSpace = false;
    }
    ApplyFormat(wanted);
    if (pendingSpace) out.Put(' ');
    pendingSpace = false;
    if (pendingMarker) {
      if (markerNumber > 0) {
        out.PutNumber(markerNumber);
        out.Put(".\\tab ");
      } else {
        out.Put(kBulletMarker);
      }
      pendingMarker = false;
    }
    PutChar(c);
    written = true;
    trailingBreaks = 0;
  }

  void StartParagraph() {
    RtfOutput& out = *output;
    out.Put("\\pard");
    int depth = CappedListDepth();
    if (depth == 0 && pendingMarker) depth = 1;  // an item outside any list
    if (depth > 0) {
      const int indent = kListIndent * depth;
      out.Word("\\fi", -kMarkerHang);
      out.Word("\\li", indent);
      out.Word("\\tx", indent);
    }
    out.Put(' ');
    newParagraph = false;
  }

  void ApplyFormat(const CharFormat& wanted) {
    RtfOutput& out = *output;
    bool changed = false;
    if (wanted.bold != shown.bold) {
      out.Put(wanted.bold ? "\\b" : "\\b0");
      changed = true;
    }
    if (wanted.italic != shown.italic) {
      out.Put(wanted.italic ? "\\i" : "\\i0");
      changed = true;
    }
    if (wanted.underline != shown.underline) {
      out.Put(wanted.underline ? "\\ul" : "\\ulnone");
      changed = true;
    }
    if (wanted.colour != shown.colour) {
      out.Word("\\cf", wanted.colour);
      changed = true;
    }
    if (wanted.halfPoints != shown.halfPoints) {
      out.Word("\\fs", wanted.halfPoints);
      changed = true;
    }
    if (changed) out.Put(' ');
    shown = wanted;
  }

  void PutChar(WideChar c) {
    RtfOutput& out = *output;
    if (c == '\\' || c == '{' || c == '}') {
      out.Put('\\');
      out.Put(static_cast<char>(c));
    } else if (c == kNoBreakSpace) {
      out.Put("\\~");
    } else if (c < 0x20) {
      // Control characters have no place in the text.
    } else if (c < 0x80) {
      out.Put(static_cast<char>(c));
    } else {
      // RTF numbers are signed 16-bit; the '?' is what a reader without Unicode shows.
      out.Word("\\u", c < 0x8000 ? c : static_cast<int>(c) - 0x10000);
      out.Put('?');
    }
  }

  // --- line structure ---

  // At least n line ends before the next text (2: a blank line); none before the first.
  void Block(int n) {
    if (!written || trailingBreaks >= n) return;
    pendingBreaks += n - trailingBreaks;
    trailingBreaks = n;
  }

  void LineBreak() {
    ++pendingBreaks;
    ++trailingBreaks;
  }

  // --- markup ---

  static void Count(int* depth, bool closing) {
    if (!closing) {
      ++*depth;
    } else if (*depth > 0) {
      --*depth;
    }
  }

  // The tag at p (p[0] == '<'); returns where the text goes on.
  const WideChar* Tag(const WideChar* p) {
    const WideChar* q = p + 1;
    if (*q == '!') {
      return q[1] == '-' && q[2] == '-' ? SkipPast(q + 3, "-->") : SkipPast(q, ">");
    }
    if (*q == '?') return SkipPast(q, ">");
    const bool closing = *q == '/';
    if (closing) ++q;
    if (!IsLetter(*q)) {
      if (closing) return SkipPast(q, ">");
      Text('<');
      return p + 1;
    }
    const WideChar* name = q;
    while (IsLetter(*q) || IsDigit(*q)) ++q;
    const size_t nameLength = static_cast<size_t>(q - name);
    const WideChar* attributes = q;
    while (*q != 0 && *q != '>') ++q;
    const WideChar* next = *q == '>' ? q + 1 : q;
    if (nameLength >= kTagNameCapacity) return next;
    char lower[kTagNameCapacity];
    for (size_t i = 0; i < nameLength; ++i) lower[i] = static_cast<char>(Lower(name[i]));
    lower[nameLength] = 0;
    return Element(lower, closing, attributes, q, next);
  }

  static bool SameName(const char* name, const char* word) {
    while (*name != 0 && *name == *word) {
      ++name;
      ++word;
    }
    return *name == *word;
  }

  const WideChar* Element(const char* name, bool closing, const WideChar* attributes,
                          const WideChar* attributesEnd, const WideChar* next) {
    if (name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == 0) {
      Block(2);
      heading = closing ? 0 : name[1] - '0';
      return next;
    }
    const KnownTag* tag = nullptr;
    for (const KnownTag& known : kKnownTags) {
      if (SameName(name, known.name)) tag = &known;
    }
    if (tag == nullptr) return next;
    const WideChar* value;
    size_t length;
    switch (tag->kind) {
      case TagBold: Count(&bold, closing); break;
      case TagItalic: Count(&italic, closing); break;
      case TagUnderline: Count(&underline, closing); break;
      case TagBreak: LineBreak(); break;
      case TagParagraph: Block(2); break;
      case TagList:
      case TagOrderedList:
        Block(1);
        List(tag->kind == TagOrderedList, closing);
        break;
      case TagItem:
        Block(1);
        if (!closing) Item();
        break;
      case TagBlock: Block(1); break;
      case TagLink:
        if (closing || FindAttribute(attributes, attributesEnd, "href", &value, &length)) inLink = !closing;
        break;
      case TagFont: Font(closing, attributes, attributesEnd); break;
      case TagHidden:
        if (!closing) {
          // The contents are not text: dropped up to and including the closing tag.
          const WideChar* end = next;
          for (;;) {
            end = SkipPast(end, "</");
            if (*end == 0 || StartsWithNoCase(end, name)) break;
          }
          return SkipPast(end, ">");
        }
        break;
    }
    return next;
  }

  void List(bool ordered, bool closing) {
    if (closing) {
      if (listDepth > 0) --listDepth;
      return;
    }
    if (listDepth < kListDepthLimit) nextNumber[listDepth] = ordered ? 1 : 0;
    ++listDepth;
  }

  void Item() {
    pendingMarker = true;
    markerNumber = 0;
    if (listDepth > 0 && listDepth <= kListDepthLimit && nextNumber[listDepth - 1] > 0) {
      markerNumber = nextNumber[listDepth - 1]++;
    }
  }

  void Font(bool closing, const WideChar* attributes, const WideChar* attributesEnd) {
    if (closing) {
      if (fontDepth > 0) --fontDepth;
      return;
    }
    int colour = fontDepth > 0 ? fontColour[CappedFontDepth() - 1] : 0;
    const WideChar* value;
    size_t length;
    if (FindAttribute(attributes, attributesEnd, "color", &value, &length)) {
      const int64_t rgb = ParseColour(value, length);
      const int index = rgb >= 0 ? ColourIndex(static_cast<uint32_t>(rgb)) : -1;
      if (index >= 0) colour = index;
    }
    if (fontDepth < kFontDepthLimit) fontColour[fontDepth] = colour;
    ++fontDepth;
  }

  // The entity at p (p[0] == '&'); returns where the text goes on.
  const WideChar* Entity(const WideChar* p) {
    size_t length = 0;
    for (size_t k = 1; k <= kEntityWindow && p[k] != 0; ++k) {
      if (p[k] == ';') {
        length = k - 1;
        break;
      }
    }
    if (length == 0 && p[1] != ';') {
      Text('&');
      return p + 1;
    }
    const WideChar* name = p + 1;
    const WideChar* next = name + length + 1;
    if (name[0] == '#') {
      NumericEntity(name + 1, length - 1);
      return next;
    }
    struct Named {
      const char* name;
      WideChar c;
    };
    static constexpr Named kEntities[] = {{"amp", '&'}, {"lt", '<'},   {"gt", '>'},
                                          {"quot", '"'}, {"apos", '\''}, {"nbsp", kNoBreakSpace}};
    for (const Named& entity : kEntities) {
      size_t i = 0;
      while (i < length && entity.name[i] != 0 && name[i] == static_cast<WideChar>(entity.name[i])) ++i;
      if (i == length && entity.name[i] == 0) {
        Text(entity.c);
        break;
      }
    }
    return next;
  }

  // "&#65;" and "&#x41;": the character, two UTF-16 units beyond U+FFFF; nothing for zero,
  // surrogates and values beyond U+10FFFF.
  void NumericEntity(const WideChar* digits, size_t length) {
    const bool hex = length > 0 && Lower(digits[0]) == 'x';
    if (hex) {
      ++digits;
      --length;
    }
    if (length == 0) return;
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i) {
      const int digit = hex ? HexValue(digits[i]) : (IsDigit(digits[i]) ? digits[i] - '0' : -1);
      if (digit < 0) return;
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      if (value > 0x10FFFF) return;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return;
    if (value <= 0xFFFF) {
      Text(static_cast<WideChar>(value));
      return;
    }
    value -= 0x10000;
    Text(static_cast<WideChar>(0xD800 + (value >> 10)));
    PutChar(static_cast<WideChar>(0xDC00 + (value & 0x3FF)));
  }

  const int base;
  RtfOutput* output;
  bool collecting = false;
  uint32_t colours[kFontColourLimit] = {};
  size_t colourCount = 0;

  // Open tags.
  int bold = 0;
  int italic = 0;
  int underline = 0;
  int heading = 0;
  bool inLink = false;
  int fontDepth = 0;
  int fontColour[kFontDepthLimit] = {};
  int listDepth = 0;
  int nextNumber[kListDepthLimit] = {};  // per open list: the next item's number, 0 bullets

  // Where the output stands.
  int pendingBreaks = 0;   // \par still to write before the next text
  int trailingBreaks = 0;  // line ends since the last text, written or pending
  bool written = false;    // some text was written
  bool pendingSpace = false;
  bool pendingMarker = false;  // an item began; its marker goes before its text
  int markerNumber = 0;
  bool newParagraph = true;  // the next text starts a paragraph (layout not yet written)
  CharFormat shown;          // the format in force in the output
};

size_t Convert(const WideChar* html, int base, char* out, size_t capacity) {
  RtfOutput output(out, capacity);
  Converter converter(base, &output);
  converter.CollectColours(html);
  converter.WriteDocument(html);
  return output.Length();
}

}  // namespace

size_t HtmlToRichText(const WideChar* html, int baseHalfPoints, char* out, size_t capacity) {
  static const WideChar kEmpty[] = {0};
  if (html == nullptr) html = kEmpty;
  if (baseHalfPoints < 2 || baseHalfPoints > kRichTextLargestHalfPoints) {
    baseHalfPoints = kRichTextDefaultHalfPoints;
  }
  const size_t length = Convert(html, baseHalfPoints, nullptr, 0);
  if (length < capacity && out != nullptr) {
    Convert(html, baseHalfPoints, out, capacity);
    out[length] = 0;
  }
  return length;
}
