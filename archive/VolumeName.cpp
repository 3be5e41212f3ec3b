#include "archive/VolumeName.h"

#include <cstring>
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

namespace {

constexpr size_t kWorkCapacity = 4096;

// Both naming styles start here: the extension exists and is not "exe", "sfx" or empty.
// Works on a copy; `length` is the copy's string length.
bool NormaliseExtension(char* name, size_t& length, size_t capacity) {
  char* dot = const_cast<char*>(ExtensionOf(name));
  if (dot == nullptr) {
    if (length + 4 >= capacity) return false;
    std::memcpy(name + length, ".kiv", 5);
    length += 4;
    return true;
  }
  const char* ext = dot + 1;
  if (*ext == 0 || EqualsNoCase(ext, "exe") || EqualsNoCase(ext, "sfx")) {
    const size_t stem = static_cast<size_t>(dot - name) + 1;
    if (stem + 3 >= capacity) return false;
    std::memcpy(name + stem, "kiv", 4);
    length = stem + 3;
  }
  return true;
}

// A character an incremented extension may not become: it would end the name early or lead
// into another folder.
bool IsUnfitNameChar(unsigned char c) { return c < 0x20 || c == '\\' || c == '/' || c == ':'; }

bool NextByExtension(char* name, size_t& length, size_t capacity) {
  char* ext = const_cast<char*>(ExtensionOf(name)) + 1;
  const size_t extLength = std::strlen(ext);
  if (extLength >= 3 && IsDigitChar(ext[1]) && IsDigitChar(ext[2])) {
    for (size_t i = extLength - 1;; --i) {
      if (i == 0) {
        // The first character counts on as a character code; past the digit 9 comes "A".
        const unsigned char next = static_cast<unsigned char>(ext[0] + 1);
        if (ext[0] == '9') {
          ext[0] = 'A';
        } else {
          if (IsUnfitNameChar(next)) return false;
          ext[0] = static_cast<char>(next);
        }
        break;
      }
      if (ext[i] == '9') {
        ext[i] = '0';
        continue;
      }
      const unsigned char next = static_cast<unsigned char>(ext[i] + 1);
      if (IsUnfitNameChar(next)) return false;
      ext[i] = static_cast<char>(next);
      break;
    }
    return true;
  }
  // "kiv" becomes "k00": the second and third characters are the number.
  const size_t stem = static_cast<size_t>(ext - name);
  if (stem + 3 >= capacity) return false;
  ext[1] = '0';
  ext[2] = '0';
  ext[3] = 0;
  length = stem + 3;
  return true;
}

bool NextByNumber(char* name, size_t& length, size_t capacity) {
  // Only a digit of the final name component is a volume number: a digit in a folder name
  // would lead to a volume in another folder.
  const char* finalPart = NameOfPath(name);
  char* last = VolumeNumberEnd(name);
  if (last < finalPart || !IsDigitChar(*last)) return false;
  char* p = last;
  for (;;) {
    if (*p != '9') {
      ++*p;
      return true;
    }
    *p = '0';
    if (p == finalPart || !IsDigitChar(p[-1])) break;
    --p;
  }
  // The carry ran out of digits: part9 -> part10.
  if (length + 1 >= capacity) return false;
  std::memmove(p + 1, p, length - static_cast<size_t>(p - name) + 1);
  *p = '1';
  ++length;
  return true;
}

}  // namespace

bool DeriveNextVolumeName(char* name, size_t capacity, bool extensionStyle) {
  const size_t length0 = std::strlen(name);
  if (capacity == 0 || length0 >= capacity || capacity > kWorkCapacity) return false;
  char work[kWorkCapacity];
  std::memcpy(work, name, length0 + 1);
  size_t length = length0;
  if (!NormaliseExtension(work, length, capacity)) return false;
  const bool ok = extensionStyle ? NextByExtension(work, length, capacity)
                                 : NextByNumber(work, length, capacity);
  if (!ok) return false;
  std::memcpy(name, work, length + 1);
  return true;
}
