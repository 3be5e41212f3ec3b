// Fuzzes the name rules: stripping, sanitising, masks and the code-page conversions.
// Input: one options byte, then the mask, a zero byte, and the name.
// Besides "no crash, no out-of-bounds access", it checks that a stripped and sanitised name
// never starts with a separator or a drive and has no ".." step that leaves its folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "platform/Wildcard.h"

namespace {

void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "invariant broken: %s [", what);
  for (unsigned char c : name) std::fprintf(stderr, "%02X ", c);
  std::fprintf(stderr, "]\n");
  std::abort();
}

template <typename Ch>
bool IsSep(Ch c) { return c == '\\' || c == '/'; }

// No leading separator, no drive, and ".." only as the last step after a real folder.
template <typename Ch>
void CheckSafe(const Ch* s, const std::string& input) {
  if (s[0] != 0 && IsSep(s[0])) Fail("leading separator", input);
  if (s[0] != 0 && s[1] == ':') Fail("drive prefix", input);
  size_t start = 0, index = 0;
  for (size_t i = 0;; ++i) {
    if (s[i] == 0 || IsSep(s[i])) {
      if (i - start == 2 && s[start] == '.' && s[start + 1] == '.' && (s[i] != 0 || index == 0))
        Fail("dot-dot step", input);
      if (s[i] == 0) break;
      start = i + 1;
      ++index;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t options = data[0];
  ++data;
  --size;
  if (options & 1)
    LoadDbcsTableForCodePage(936);
  else
    SetDbcsTable(DbcsTable{});
  static const uint32_t kOem[] = {437, 850, 866, 1252, 936};
  SelectOemCodePage(kOem[(options >> 1) % 5]);
  bool strict = (options & 0x10) != 0;

  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t maskLen = split != nullptr ? static_cast<size_t>(split - data) : 0;
  size_t nameOff = split != nullptr ? maskLen + 1 : 0;
  // Exactly sized heap copies, so any read past a terminator is caught.
  std::vector<char> mask(data, data + maskLen);
  mask.push_back(0);
  std::vector<char> nameBytes(data + nameOff, data + size);
  for (char& c : nameBytes)
    if (c == 0) c = 'z';
  nameBytes.push_back(0);
  const char* name = nameBytes.data();
  std::string input(name);

  // Strip + sanitise, narrow.
  const char* rest = StripUnsafePrefix(name);
  if (rest < name || rest > name + input.size()) Fail("strip pointer", input);
  char out[kPathCapacity];
  if (StripUnsafePrefix(name, out, sizeof out)) {
    if (std::strcmp(out, rest) != 0) Fail("strip copy", input);
    SanitizeFileName(out, strict);
    CheckSafe(out, input);
    if (strict && !(options & 1) && out[0] != 0 && !IsSafeFileName(out))
      Fail("strict sanitise left an unsafe name", input);
  } else if (std::strlen(rest) < kPathCapacity) {
    Fail("strip refused a name that fits", input);
  }
  std::vector<char> inPlace(nameBytes);
  if (StripUnsafePrefix(inPlace.data(), inPlace.data(), inPlace.size())) CheckSafe(inPlace.data(), input);

  // Strip, wide: the input as UTF-16 units.
  std::vector<WideChar> wide;
  for (size_t i = nameOff; i + 1 < size; i += 2) {
    WideChar u = static_cast<WideChar>(data[i] | (data[i + 1] << 8));
    wide.push_back(u == 0 ? u'z' : u);
  }
  wide.push_back(0);
  const WideChar* wideRest = StripUnsafePrefix(wide.data());
  CheckSafe(wideRest, input);
  std::vector<WideChar> wideOut(kPathCapacity);
  if (StripUnsafePrefix(wide.data(), wideOut.data(), wideOut.size())) CheckSafe(wideOut.data(), input);

  // Path parts.
  (void)NameOfPath(name);
  (void)NameOfPath(static_cast<const WideChar*>(wide.data()));
  (void)LastCharOf(name);
  (void)ExtensionOf(name);
  (void)VolumeNumberEnd(name);
  (void)IsSafeFileName(name);
  (void)HasWildcards(name, wide.data());
  char small[16];
  (void)RootOfPath(name, small, sizeof small);
  (void)CopyFolderPart(name, small, sizeof small);
  (void)CopyFolderPart(name, out, sizeof out);
  std::vector<char> truncated(nameBytes);
  TruncateToFolder(truncated.data());
  (void)SlashesToBackslashes(truncated.data(), small, sizeof small);
  (void)SlashesToBackslashes(truncated.data());

  // Masks.
  (void)WildcardMatch(mask.data(), name);
  (void)MaskMatches(mask.data(), name);
  const char* include[] = {mask.data(), "*"};
  MaskLists lists;
  lists.include = {include, 2};
  lists.exclude = {include, (options & 0x20) ? 1u : 0u};
  bool exact = false;
  int32_t found = FindMatchingMask(name, wide.data(), lists, &exact);
  if (found < 0 || found > 2) Fail("mask position", input);
  (void)CompareNoCaseN(mask.data(), name, options);

  // Conversions: UTF-16 -> UTF-8 -> UTF-16 gives back what the first conversion made.
  std::vector<WideChar> u16(input.size() + 1);
  if (!Utf8ToUtf16(name, u16.data(), u16.size())) Fail("utf-8 decode did not fit", input);
  std::vector<char> u8(3 * input.size() + 1);
  if (!Utf16ToUtf8(u16.data(), u8.data(), u8.size())) Fail("utf-8 encode did not fit", input);
  std::vector<WideChar> again(u16.size());
  if (!Utf8ToUtf16(u8.data(), again.data(), again.size()) ||
      std::memcmp(again.data(), u16.data(), u16.size() * sizeof(WideChar)) != 0)
    Fail("utf round trip", input);
  std::vector<char> fromWide(3 * wide.size() + 1);
  if (!Utf16ToUtf8(wide.data(), fromWide.data(), fromWide.size())) Fail("utf-16 encode", input);
  char ansi[64];
  (void)OemToAnsi(name, ansi, sizeof ansi);
  (void)AnsiToOem(name, ansi, sizeof ansi);
  std::vector<char> grow(3 * input.size() + 1);
  std::memcpy(grow.data(), name, input.size() + 1);
  if (input.size() < 4 * kPathCapacity && !OemToAnsi(grow.data(), grow.data(), grow.size()) &&
      OemCodePage() != 936)
    Fail("oem decode did not fit", input);
  (void)UpperOemChar(input.empty() ? 'a' : input[0]);
  return 0;
}
