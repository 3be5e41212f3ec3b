/*
 * Builds packed lookup entries for the four LZ alphabets. A compile-time template for each symbol
 * holds its kind, value and extra-bit count. Complete adds the code length to a template. For the
 * distance and repeat-length alphabets, and for main-alphabet matches, it also subtracts the code
 * shifted left by the extra-bit count from the value, wrapping within the value field.
 * BuildLzLookup fills 2^bits entries from a Huffman table's quick table of the same width.
 * LookupEntryFor yields the entry for a single symbol and code.
 */
#include "unpack/LzLookup.h"

#include "unpack/LzTables.h"

using namespace lzentry;

namespace {

// Templates: the entry of each symbol with a code length of 0.
struct Templates {
  uint32_t main[kMainSymbols];
  uint32_t distance[kDistanceSymbols];
  uint32_t lowDistance[kLowDistanceSymbols];
  uint32_t repeatLength[kRepeatLengthSymbols];
};

constexpr Templates MakeTemplates() {
  Templates t{};
  for (uint32_t s = 0; s < kLiteralSymbols; ++s) t.main[s] = Make(KindLiteral, s, 0);
  t.main[kSymbolEndOfBlock] = Make(KindControl, kSymbolEndOfBlock, 0);
  t.main[kSymbolFilter] = Make(KindControl, kSymbolFilter, 0);
  t.main[kSymbolLastMatch] = Make(KindLastMatch, 0, 0);
  // Repeat symbols carry their index as the value.
  for (uint32_t r = 0; r < kRepeatSymbols; ++r) t.main[kSymbolRepeat + r] = Make(KindRepeat, r, 0);
  for (uint32_t i = 0; i < kShortMatchSymbols; ++i)
    t.main[kSymbolShortMatch + i] =
        Make(KindShortMatch, ShortDistanceBase[i] + 1u, ShortDistanceExtraBits[i]);
  for (uint32_t i = 0; i < kLengthSlotCount; ++i)
    t.main[kSymbolLongMatch + i] = Make(KindLongMatch, LengthBase[i] + 3u, LengthExtraBits[i]);
  for (uint32_t d = 0; d < kDistanceSymbols; ++d) {
    uint32_t b = kDistanceSlots.extraBits[d];
    // Slots from 10 on have at least 4 extra bits; the low 4 come from their own table.
    const uint32_t base = kDistanceSlots.base[d];
    // Slots up to 9 hold the whole distance plus one. Later slots hold the base divided by 16 and
    // 4 fewer extra bits, with the kind that reads the low bits separately.
    t.distance[d] =
        d <= 9 ? Make(KindLiteral, base + 1, b) : Make(KindWithLowBits, base >> 4, b - 4);
  }
  for (uint32_t s = 0; s < kLowDistanceSymbols; ++s) t.lowDistance[s] = Make(KindLiteral, s, 0);
  // Repeat-length values are the length base plus two.
  for (uint32_t r = 0; r < kRepeatLengthSymbols; ++r)
    t.repeatLength[r] = Make(KindLiteral, LengthBase[r] + 2u, LengthExtraBits[r]);
  return t;
}

constexpr Templates kTemplates = MakeTemplates();
static_assert((kDistanceSlots.base[10] & 15) == 0 &&
                  ((kDistanceSlots.base[59] + (1u << kDistanceSlots.extraBits[59]) - 1) >> 4) <
                      (1u << (32 - kValueShift)),
              "distance bases from slot 10 on are multiples of 16, and every distance / 16 fits "
              "the value field");

const uint32_t* TemplatesOf(LzLookupAlphabet alphabet, uint32_t* count) {
  switch (alphabet) {
    case LzAlphabetMain:
      *count = kMainSymbols;
      return kTemplates.main;
    case LzAlphabetDistance:
      *count = kDistanceSymbols;
      return kTemplates.distance;
    case LzAlphabetLowDistance:
      *count = kLowDistanceSymbols;
      return kTemplates.lowDistance;
    // Every alphabet other than the first three falls through to the repeat-length templates.
    default:
      *count = kRepeatLengthSymbols;
      return kTemplates.repeatLength;
  }
}

// The template with its code length, and the bias for kinds that add extra bits.
uint32_t Complete(LzLookupAlphabet alphabet, uint32_t templ, uint32_t codeLength, uint32_t code) {
  const uint32_t e = templ + codeLength;
  const uint32_t kind = KindOf(e);
  // Distance slots 0 to 9 use the literal kind, yet they are still biased, because the choice here
  // is made by alphabet before kind. Literals, control symbols, the last match, repeats and low
  // distances keep their templates as they are.
  const bool biased = alphabet == LzAlphabetDistance || alphabet == LzAlphabetRepeatLength ||
                      (alphabet == LzAlphabetMain && (kind == KindBits(KindLongMatch) ||
                                                      kind == KindBits(KindShortMatch)));
  if (!biased) return e;
  const uint32_t value = (Value(e) - (code << Extra(e))) & ((1u << (32 - kValueShift)) - 1);
  return (value << kValueShift) | (e & ((1u << kValueShift) - 1));
}

}  // namespace

uint32_t LookupEntryFor(LzLookupAlphabet alphabet, uint32_t symbol, uint32_t codeLength,
                        uint32_t code) {
  uint32_t count;
  const uint32_t* templates = TemplatesOf(alphabet, &count);
  // A table decodes only symbols below its own count; the check keeps a misuse in bounds.
  if (symbol >= count) symbol = 0;
  return Complete(alphabet, templates[symbol], codeLength, code);
}

void BuildLzLookup(const HuffmanTable& table, LzLookupAlphabet alphabet, uint32_t bits,
                   uint32_t* entries) {
  uint32_t count;
  const uint32_t* templates = TemplatesOf(alphabet, &count);
  const uint32_t n = 1u << bits;
  const uint32_t slow = Make(KindSlow, 0, 0);
  // Without a quick table of the same width every prefix takes the exact decode.
  const bool matches = table.QuickBits() == bits;
  for (uint32_t p = 0; p < n; ++p) {
    uint32_t quick = matches ? table.QuickEntry(p) : 0;
    // A quick entry packs the symbol in its low 12 bits and the code length above them. An empty
    // entry, an out-of-range symbol, or a length of 0 or above the width gives the slow kind.
    uint32_t symbol = quick & 0xFFF;
    const uint32_t length = quick >> 12;
    entries[p] = quick == 0 || symbol >= count || length == 0 || length > bits
                     ? slow
                     : Complete(alphabet, templates[symbol], length, p >> (bits - length));
  }
}
