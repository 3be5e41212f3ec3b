#include "app/module/DeleteMatching.h"

#include <cstring>

#include "app/module/ActionLog.h"
#include "app/module/ShellLibrary.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "platform/Types.h"
#include "run/ErrorReport.h"

namespace {

// Names tried for a locked file moved aside.
constexpr int kAsideNumberLimit = 100000;

struct SystemKind {
  bool nt;
  bool nt4;
};

SystemKind ReadSystemKind() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  SystemKind kind = {false, false};
  if (GetVersionExA(&version)) {
    kind.nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    kind.nt4 = kind.nt && version.dwMajorVersion == 4;
  }
  return kind;
}

// A Delete command, or part of one, that is not carried out: logged, and the run does not end
// with 0, since it did less than its script said.
void NotDeleted(bool problem, TextId text, const char* name) {
  LogAction(problem, text, name);
  RecordExitCode(ExitMinor);
}

// A drive root or a share's root: deleting every folder a wildcard matches there would
// empty the disk.
bool IsRootFolder(const char* folder) {
  const size_t length = StrLen(folder);
  if (length < 4) return true;
  char root[kPathCapacity];
  return RootOfPath(folder, root, sizeof root) && StrLen(root) >= length;
}

bool DeleteFolderTree(const char* path) {
  const ShellCalls* shell = ShellFunctions();
  if (shell == nullptr) {
    NotDeleted(true, TextCommandSkipped, path);
    return false;
  }
  char names[kPathCapacity + 1];
  std::memcpy(names, path, StrLen(path) + 1);
  names[StrLen(path) + 1] = '\0';
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = names;
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  return shell->fileOperation(&operation) == 0;
}

// A file that cannot be deleted now: out of the way under a free name, gone at restart.
void MoveAside(const char* path, bool nt) {
  char aside[kPathCapacity];
  for (int number = 0; number < kAsideNumberLimit; ++number) {
    if (StrLen(path) + 16 >= sizeof aside) return;
    wsprintfA(aside, "%s.%d.tmp", path, number);
    if (PathExists(aside)) continue;
    if (MoveFileA(path, aside) && nt) {
      MoveFileExA(aside, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    return;
  }
}

}  // namespace

void DeleteMatching(const char* mask) {
  if (!IsContainedRelativePath(mask)) {
    NotDeleted(false, TextPathOutside, mask);
    return;
  }
  char folder[kPathCapacity];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  char pattern[kPathCapacity];
  if (length == 0 || length >= sizeof folder || StrCopy(pattern, sizeof pattern, folder) == nullptr ||
      (!IsPathSeparator(*LastCharOf(pattern)) && StrAppend(pattern, sizeof pattern, "\\") == nullptr) ||
      StrAppend(pattern, sizeof pattern, mask) == nullptr) {
    // Never cut: a shorter mask matches more.
    NotDeleted(false, TextCommandSkipped, mask);
    return;
  }
  char matchFolder[kPathCapacity];
  if (!CopyFolderPart(pattern, matchFolder, sizeof matchFolder)) return;
  const SystemKind system = ReadSystemKind();
  const bool wildcard = HasWildcards(mask);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) {
      continue;
    }
    char path[kPathCapacity];
    if (StrCopy(path, sizeof path, matchFolder) == nullptr ||
        StrAppend(path, sizeof path, found.cFileName) == nullptr) {
      continue;
    }
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !system.nt4) {
      if (wildcard && IsRootFolder(folder)) break;
      DeleteFolderTree(path);
    }
    if (!PathExists(path)) continue;
    if (DeleteFileA(path)) continue;
    MoveAside(path, system.nt);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
