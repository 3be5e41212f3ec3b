/*
 * Text rules of the Shortcut command on caller buffers. A location letter picks a shell folder id.
 * The target field splits into target and arguments by asking a callback which prefixes name
 * existing files. The link path is built from folder, subfolder and name. A failed split empties
 * both parts, and a failed link path is emptied.
 */
#include "app/ShortcutRules.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/Dbcs.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"

namespace {

// Length must stay below capacity to leave room for the NUL.
bool CopySpan(char* out, size_t capacity, const char* from, size_t length) {
  if (length >= capacity) return false;
  std::memcpy(out, from, length);
  out[length] = '\0';
  return true;
}

bool Fail(char* target, char* arguments) {
  target[0] = '\0';
  arguments[0] = '\0';
  return false;
}

}  // namespace

// Only the first character counts; an empty field reads its NUL and gets the desktop.
int ShortcutFolderId(const char* location) {
  switch (UpperOemChar(location[0])) {
    case 'S':
      return kFolderStartMenu;
    case 'P':
      return kFolderPrograms;
    case 'T':
      return kFolderStartup;
    default:
      return kFolderDesktop;
  }
}

bool SplitShortcutTarget(const char* field, NameExists exists, char* target, char* arguments,
                         size_t capacity) {
  arguments[0] = '\0';
  if (field[0] == '"') {
    const char* close = FindCharDbcs(field + 1, '"');
    if (close == nullptr) {
      return StrCopy(target, capacity, field + 1) != nullptr || Fail(target, arguments);
    }
    if (!CopySpan(target, capacity, field + 1, static_cast<size_t>(close - field - 1)) ||
        StrCopy(arguments, capacity, close + 1) == nullptr) {
      return Fail(target, arguments);
    }
    return true;
  }
  if (StrCopy(target, capacity, field) == nullptr) return Fail(target, arguments);
  if (exists(field)) return true;
  const char* split = nullptr;
  // Each space or slash is tried by cutting the copy there, asking exists and restoring the byte,
  // and the last place that names something wins: "C:\My App\run.exe /s" splits before "/s" when
  // that file exists.
  for (const char* p = field; *p != '\0'; p = NextCharPos(p)) {
    if (*p != ' ' && *p != '/') continue;
    target[p - field] = '\0';
    if (exists(target)) split = p;
    target[p - field] = *p;
  }
  if (split == nullptr) return true;
  target[split - field] = '\0';
  const char* rest = split;
  if (*rest == ' ') {
    while (*rest == ' ') ++rest;
  }
  return StrCopy(arguments, capacity, rest) != nullptr || Fail(target, arguments);
}

bool BuildLinkPath(const char* folder, const char* subfolder, const char* name,
                   const char* target, char* linkFolder, char* linkPath, size_t capacity) {
  linkPath[0] = '\0';
  if (StrCopy(linkFolder, capacity, folder) == nullptr) return false;
  if (linkFolder[0] != '\0' && !IsPathSeparator(*LastCharOf(linkFolder)) &&
      StrAppend(linkFolder, capacity, "\\") == nullptr) {
    return false;
  }
  if (subfolder[0] != '\0' && (StrAppend(linkFolder, capacity, subfolder) == nullptr ||
                               StrAppend(linkFolder, capacity, "\\") == nullptr)) {
    return false;
  }
  // With folder "C:\Links", subfolder "Tools", no name and target "C:\App\run.exe" this gives
  // "C:\Links\Tools\run.exe.lnk".
  const char* file = NameOfPath(name[0] != '\0' ? name : target);
  if (StrCopy(linkPath, capacity, linkFolder) == nullptr ||
      StrAppend(linkPath, capacity, file) == nullptr) {
    linkPath[0] = '\0';
    return false;
  }
  if (!HasExtension(linkPath, "lnk") && StrAppend(linkPath, capacity, ".lnk") == nullptr) {
    linkPath[0] = '\0';
    return false;
  }
  return true;
}
