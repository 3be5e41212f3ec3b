/*
 * Turns a script Path value into a destination folder by choosing among three forms (relative to
 * the installer's folder, written out in full, or inside the program folder), and turns such a
 * path into its registry value name. Both write into caller buffers of kPathCapacity bytes.
 */
#include "app/DestinationRules.h"

#include "platform/Dbcs.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "platform/Types.h"

bool ComputeDefaultPath(const char* value, const char* programFolder, char* out) {
  if (value[0] == '"') ++value;
  if (StrLen(value) >= kPathCapacity) return false;
  out[0] = '\0';
  if (value[0] == '.' && value[1] == '\\') {
    StrCopy(out, kPathCapacity, value + 2);
  } else if (value[0] == '\\' || (value[0] != '\0' && value[1] == ':')) {
    StrCopy(out, kPathCapacity, value);
  } else {
    const size_t folderLength = programFolder != nullptr ? StrLen(programFolder) : 0;
    // The limit leaves room for the backslash that may be added after the folder.
    if (folderLength > 0 && folderLength < kPathCapacity - 1) {
      StrCopy(out, kPathCapacity, programFolder);
      if (*LastCharOf(out) != '\\') StrAppend(out, kPathCapacity, "\\");
      // The program folder alone when the joined path would reach 1023 characters.
      if (StrLen(out) + StrLen(value) < kPathCapacity - 1) StrAppend(out, kPathCapacity, value);
    } else {
      StrCopy(out, kPathCapacity, value);
    }
  }
  // Example: value "\"Tools\"" with program folder "C:\Prog" gives "C:\Prog\Tools\"" after
  // joining; the closing quote is then cut here, leaving "C:\Prog\Tools".
  char* last = const_cast<char*>(LastCharOf(out));
  if (*last == '"') *last = '\0';
  return true;
}

bool RememberedValueName(const char* defaultPath, char* out) {
  if (StrCopy(out, kPathCapacity, defaultPath) == nullptr) return false;
  // Stepping by NextCharPos skips double-byte characters whole, so a trail byte equal to '\' or
  // ':' is not replaced.
  for (char* p = out; *p != '\0'; p = NextCharPos(p)) {
    if (*p == '/' || *p == ':' || *p == '\\') *p = '%';
  }
  return true;
}
