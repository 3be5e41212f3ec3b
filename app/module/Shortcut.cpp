/*
 * Makes shortcuts for the script's Shortcut command. MakeShortcut checks the subfolder, splits the
 * target from its arguments, resolves the target to a full path, finds the shell folder the
 * location field names, builds the link path, creates its folders, writes the link through
 * WriteShellLink and then tells the shell the link's folder changed. Every failure after the
 * subfolder check goes through NotMade.
 */
#include "app/module/Shortcut.h"

#include <shlobj.h>

#include <cstring>

#include "app/ShortcutRules.h"
#include "app/module/ActionLog.h"
#include "app/module/ShellLibrary.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "platform/StringUtil.h"
#include "platform/Types.h"
#include "run/ErrorReport.h"

namespace {

// Handed to SplitShortcutTarget as its existence test for candidate target names.
bool ExistsInDestination(const char* name) { return PathExists(name); }

void NotMade(const char* what) {
  LogAction(true, TextShortcutNotMade, what);
  RecordExitCode(ExitMinor);
}

}  // namespace

bool SpecialFolderPath(int folderId, char* path) {
  path[0] = '\0';
  const ShellCalls* shell = ShellFunctions();
  PIDLIST_ABSOLUTE items = nullptr;
  if (shell == nullptr || FAILED(shell->specialFolderLocation(nullptr, folderId, &items)) ||
      items == nullptr) {
    return false;
  }
  // MAX_PATH + 1 zeroed bytes for SHGetPathFromIDListA; the result reaches path only when it fits
  // kPathCapacity.
  char folder[MAX_PATH + 1] = {};
  const bool converted = shell->pathFromIdList(items, folder) != FALSE;
  // The item list is freed whether or not the conversion succeeded.
  FreeItemList(items);
  return converted && folder[0] != '\0' && StrCopy(path, kPathCapacity, folder) != nullptr;
}

bool WriteShellLink(const char* target, const char* linkPath, const char* description,
                    const char* arguments, const char* iconFile) {
  const OleCalls* ole = OleFunctions();
  if (ole == nullptr) return false;
  WCHAR wideLink[MAX_PATH];
  // IPersistFile::Save takes a wide path; a link path that does not convert within MAX_PATH
  // characters fails here.
  if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wideLink, MAX_PATH) == 0) return false;
  const HRESULT initialised = ole->initialize(nullptr);
  bool saved = false;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(ole->createInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkA, reinterpret_cast<void**>(&link)))) {
    link->SetPath(target);
    link->SetDescription(description != nullptr ? description : "");
    if (iconFile != nullptr) link->SetIconLocation(iconFile, 0);
    if (arguments != nullptr) link->SetArguments(arguments);
    char folder[kPathCapacity];
    StrCopy(folder, sizeof folder, target);
    // The working folder is the target with its last component removed; when nothing is left, none
    // is set.
    TruncateToFolder(folder);
    if (folder[0] != '\0') link->SetWorkingDirectory(folder);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      saved = SUCCEEDED(file->Save(wideLink, TRUE));
      file->Release();
    }
    link->Release();
  }
  // COM is uninitialised only when this call's own initialisation succeeded, which includes
  // S_FALSE on an already initialised thread, so the calls stay balanced.
  if (SUCCEEDED(initialised)) ole->uninitialize();
  return saved;
}

void MakeShortcut(const ScriptFields& fields) {
  const char* subfolder = fields.field[2];
  if (subfolder[0] != '\0' && !IsContainedRelativePath(subfolder)) {
    LogAction(true, TextPathOutside, subfolder);
    RecordExitCode(ExitMinor);
    return;
  }
  char target[kScriptLineCapacity];
  char arguments[kScriptLineCapacity];
  if (!SplitShortcutTarget(fields.field[1], ExistsInDestination, target, arguments, sizeof target)) {
    NotMade(fields.field[1]);
    return;
  }
  char fullTarget[kPathCapacity];
  // A target FullPathOf cannot resolve is used as written; only a copy that does not fit stops the
  // command.
  if (!FullPathOf(target, fullTarget, sizeof fullTarget) &&
      StrCopy(fullTarget, sizeof fullTarget, target) == nullptr) {
    NotMade(target);
    return;
  }
  char folder[kPathCapacity];
  char linkFolder[kPathCapacity];
  char linkPath[kPathCapacity];
  if (!SpecialFolderPath(ShortcutFolderId(fields.field[0]), folder) ||
      !BuildLinkPath(folder, subfolder, fields.field[4], target, linkFolder, linkPath,
                     sizeof linkPath)) {
    NotMade(target);
    return;
  }
  // Its result is not checked: a folder that could not be made shows up as a failed save below.
  CreateDirectoryChain(linkPath, nullptr, true);
  const char* description = fields.field[3][0] != '\0' ? fields.field[3] : nullptr;
  const char* icon = fields.field[5][0] != '\0' ? fields.field[5] : nullptr;
  if (!WriteShellLink(fullTarget, linkPath, description, arguments[0] != '\0' ? arguments : nullptr,
                      icon)) {
    NotMade(linkPath);
    return;
  }
  // ShellFunctions is not null here: SpecialFolderPath succeeded only with the shell's calls
  // loaded, and they stay cached for the run.
  ShellFunctions()->changeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, linkFolder, nullptr);
}
