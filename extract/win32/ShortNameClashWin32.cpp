// Freeing a target name that is only another file's 8.3 alias: the file is renamed away and
// back, so the system gives it a new alias, while a placeholder holds the old one.
#include <windows.h>

#include <cstring>
#include "extract/ExistingFiles.h"
#include "platform/DirScan.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

namespace {

constexpr int kTempNumberStep = 123;
constexpr int kTempNumberLimit = 10000;

// folder + name into out (kPathCapacity); false when it does not fit.
bool JoinFolder(const char* folder, const char* name, char* out) {
  const size_t a = std::strlen(folder);
  const size_t b = std::strlen(name);
  if (a + b >= kPathCapacity) return false;
  std::memcpy(out, folder, a);
  std::memcpy(out + a, name, b + 1);
  return true;
}

// "rtmp" and the number in decimal. Written out here: a formatted print would bring the C
// library's formatter into the module for this one name.
void TempName(int number, char out[16]) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  std::memcpy(out, "rtmp", 4);
  int length = 4;
  while (count > 0) out[length++] = digits[--count];
  out[length] = 0;
}

}  // namespace

bool FixShortNameClash(const char* name, const WideChar* wide) {
  FoundFile found;
  if (!FindOne(name, wide, found)) return false;
  const char* longName = NameOfPath(found.name);
  if (longName[0] == 0 || found.shortName[0] == 0) return false;
  // No separate alias, or the target really is the object's own name.
  if (CompareNoCase(longName, found.shortName) == 0) return false;
  if (CompareNoCase(NameOfPath(name), found.shortName) != 0) return false;

  char folder[kPathCapacity];
  if (!CopyFolderPart(name, folder, sizeof folder)) return false;
  char longPath[kPathCapacity];
  if (!JoinFolder(folder, longName, longPath)) return false;

  char tempPath[kPathCapacity];
  bool tempFree = false;
  for (int number = 0; number < kTempNumberLimit; number += kTempNumberStep) {
    char tempName[16];
    TempName(number, tempName);
    if (!JoinFolder(folder, tempName, tempPath)) return false;
    if (!PathExists(tempPath)) {
      tempFree = true;
      break;
    }
  }
  if (!tempFree) return false;

  if (!MoveFileA(longPath, tempPath)) return false;
  // Hold the old alias while the object gets its name back, so that it gets a new alias.
  bool placeholder = false;
  if (!PathExists(name)) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      placeholder = true;
    }
  }
  if (!MoveFileA(tempPath, longPath)) {
    // The object must not stay under the temporary name: free the alias and try again.
    if (placeholder) DeleteFileA(name);
    MoveFileA(tempPath, longPath);
    return false;
  }
  if (placeholder) DeleteFileA(name);
  return true;
}
