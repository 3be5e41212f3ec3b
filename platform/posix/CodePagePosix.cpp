// POSIX code pages: ANSI is UTF-8; the OEM code page is 437 unless KIV_OEM_CP names 850, 866,
// 1252 (tables of our own) or 936 (the C library's iconv, GBK).
#include <iconv.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "platform/CodePage.h"
#include "platform/posix/CaseFold.h"
#include "platform/posix/OemTables.h"

namespace {

constexpr uint32_t kDefaultOemCodePage = 437;

bool IsSupported(uint32_t codePage) {
  return codePage == 936 || OemUpperHalf(codePage) != nullptr;
}

uint32_t& OemCodePageSlot() {
  static uint32_t codePage = OemCodePageFromSetting(std::getenv("KIV_OEM_CP"));
  return codePage;
}

size_t Utf8Length(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; }

void PutUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

uint32_t OemToCodePoint(const uint16_t* table, unsigned char c) {
  return c < 0x80 ? c : table[c - 0x80];
}

// The OEM byte of a code point, or 0 when the code page has none.
unsigned char CodePointToOem(const uint16_t* table, uint32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 128; ++i)
    if (table[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return 0;
}

// Converts with iconv into out (outSize bytes, NUL included). Bytes iconv cannot convert
// become `bad` (a UTF-8 replacement character or "?"). src and out may overlap: the source is
// copied first.
bool ConvertWithIconv(const char* toCode, const char* fromCode, const char* src, char* out,
                      size_t outSize, const char* bad) {
  char source[4 * kPathCapacity];
  size_t srcLen = std::strlen(src);
  if (outSize == 0) return false;
  if (srcLen >= sizeof source) {
    out[0] = 0;
    return false;
  }
  std::memcpy(source, src, srcLen + 1);
  iconv_t cd = iconv_open(toCode, fromCode);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out[0] = 0;
    return false;
  }
  char* in = source;
  size_t inLeft = srcLen;
  char* o = out;
  size_t oLeft = outSize - 1;  // room for the terminator
  bool ok = true;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &o, &oLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      ok = false;
      break;
    }
    // An invalid, incomplete or unconvertible sequence: replace one character (one byte of
    // a legacy source) and go on.
    size_t skip = 1;
    if (std::strcmp(fromCode, "UTF-8") == 0) NextUtf8CodePoint(in, &skip);
    if (skip > inLeft) skip = inLeft;
    size_t badLen = std::strlen(bad);
    if (oLeft < badLen) {
      ok = false;
      break;
    }
    std::memcpy(o, bad, badLen);
    o += badLen;
    oLeft -= badLen;
    in += skip;
    inLeft -= skip;
  }
  iconv_close(cd);
  if (!ok) {
    out[0] = 0;
    return false;
  }
  *o = 0;
  return true;
}

}  // namespace

uint32_t OemCodePageFromSetting(const char* value) {
  if (value != nullptr && value[0] >= '0' && value[0] <= '9') {
    char* end = nullptr;
    unsigned long number = std::strtoul(value, &end, 10);
    if (*end == 0 && number <= 0xFFFFu && IsSupported(static_cast<uint32_t>(number)))
      return static_cast<uint32_t>(number);
  }
  return kDefaultOemCodePage;
}

uint32_t OemCodePage() { return OemCodePageSlot(); }

bool SelectOemCodePage(uint32_t codePage) {
  if (!IsSupported(codePage)) return false;
  OemCodePageSlot() = codePage;
  return true;
}

bool ToNarrow(const WideChar* wide, char* out, size_t outSize) {
  return Utf16ToUtf8(wide, out, outSize);
}

bool ToWide(const char* narrow, WideChar* out, size_t outUnits) {
  return Utf8ToUtf16(narrow, out, outUnits);
}

bool OemToAnsi(const char* src, char* dst, size_t dstSize) {
  const uint16_t* table = OemUpperHalf(OemCodePage());
  if (table == nullptr) return ConvertWithIconv("UTF-8", "CP936", src, dst, dstSize, "\xEF\xBF\xBD");
  const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
  size_t srcLen = std::strlen(src);
  size_t outLen = 0;
  for (size_t i = 0; i < srcLen; ++i) outLen += Utf8Length(OemToCodePoint(table, s[i]));
  if (outLen >= dstSize) {
    if (dstSize > 0) dst[0] = 0;
    return false;
  }
  // Backwards: every character grows or keeps its size, so when dst is src each source byte
  // is read before its place is written.
  size_t o = outLen;
  dst[o] = 0;
  for (size_t i = srcLen; i-- > 0;) {
    uint32_t cp = OemToCodePoint(table, s[i]);
    o -= Utf8Length(cp);
    PutUtf8(cp, dst + o);
  }
  return true;
}

bool AnsiToOem(const char* src, char* dst, size_t dstSize) {
  const uint16_t* table = OemUpperHalf(OemCodePage());
  if (table == nullptr) return ConvertWithIconv("CP936", "UTF-8", src, dst, dstSize, "?");
  size_t o = 0;
  // Forwards: a UTF-8 character never shrinks to less than one byte, so writes stay behind
  // the reads when dst is src.
  const char* s = src;
  while (*s != 0) {
    size_t len;
    uint32_t cp = NextUtf8CodePoint(s, &len);
    unsigned char b = CodePointToOem(table, cp);
    if (o + 1 >= dstSize) {
      if (dstSize > 0) dst[0] = 0;
      return false;
    }
    dst[o++] = static_cast<char>(b != 0 ? b : '?');
    s += len;
  }
  if (o >= dstSize) {
    if (dstSize > 0) dst[0] = 0;
    return false;
  }
  dst[o] = 0;
  return true;
}

char UpperOemChar(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  if (b < 0x80) return (b >= 'a' && b <= 'z') ? static_cast<char>(b - 0x20) : c;
  const uint16_t* table = OemUpperHalf(OemCodePage());
  if (table == nullptr) return c;  // a lead byte of the double-byte OEM code page
  unsigned char upper = CodePointToOem(table, FoldUpper(table[b - 0x80]));
  return upper != 0 ? static_cast<char>(upper) : c;
}
