#include "extract/ExistingFiles.h"

#include <cstring>
#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "run/DiskFile.h"
#include "platform/FileSystem.h"
#include "platform/PathRules.h"
#include "run/RunHooks.h"
#include "platform/WriteGuard.h"

namespace {

// Applies the name typed after "R": a bare name replaces only the final component of the
// target, a name with a folder part replaces the whole target. False when the result does
// not fit the name buffer (the target is then unchanged).
bool ApplyNewName(char* name, const char* typed) {
  char result[kPathCapacity];
  if (NameOfPath(typed) == typed) {
    if (!CopyFolderPart(name, result, sizeof result)) return false;
    const size_t folder = std::strlen(result);
    const size_t length = std::strlen(typed);
    if (folder + length >= sizeof result) return false;
    std::memcpy(result + folder, typed, length + 1);
  } else {
    const size_t length = std::strlen(typed);
    if (length >= sizeof result) return false;
    std::memcpy(result, typed, length + 1);
  }
  std::memcpy(name, result, std::strlen(result) + 1);
  return true;
}

// The answer for an existing target. Once the run has chosen for every file (the "all"
// answers, or the overwrite policy given before the run) nobody is asked again; the "all"
// answers are kept here for the rest of the run, and Cancel marks the run stopped.
ReplaceAnswer DecideReplace(char* name, uint32_t dosTime, bool folderMode, uint64_t size) {
  RunState& run = Run();
  if (run.overwriteAll) return ReplaceYes;
  if (run.skipExisting) return ReplaceNo;
  const ReplaceAnswer answer = Hooks().UiAskReplace(name, dosTime, folderMode, size);
  switch (answer) {
    case ReplaceAll:
      run.overwriteAll = 1;
      return ReplaceYes;
    case ReplaceNone:
      run.skipExisting = 1;
      return ReplaceNo;
    case ReplaceCancel:
      run.stopState = StopCancelled;
      return ReplaceCancel;
    default:
      return answer;
  }
}

const WideChar* WideOrNull(const WideChar* wide) {
  return wide != nullptr && wide[0] != 0 ? wide : nullptr;
}

}  // namespace

bool PrepareOutputFile(DiskFile* output, char* name, WideChar* wide, uint64_t size,
                       uint32_t dosTime, bool* skipped, int32_t mode) {
  if (skipped != nullptr) *skipped = false;
  const bool folderMode = output == nullptr;
  bool aliasChecked = false;
  while (PathExists(name, WideOrNull(wide))) {
    // The archive being read (or one of its volumes) is never replaced, not even when the
    // user agrees: nothing is asked, the attributes are left alone, the entry is not created.
    if (IsGuardedFile(name, WideOrNull(wide))) return false;
    if (!aliasChecked) {
      aliasChecked = true;
      if (FixShortNameClash(name, WideOrNull(wide))) continue;
    }
    if (mode == OverwriteNever) {
      if (skipped != nullptr) *skipped = true;
      return false;
    }
    if (mode == OverwriteAlways) break;
    char answer[kPathCapacity];
    std::memcpy(answer, name, std::strlen(name) + 1);
    const ReplaceAnswer reply = DecideReplace(answer, dosTime, folderMode, size);
    if (reply == ReplaceYes) break;
    if (reply == ReplaceCancel) EndRun(ExitUserBreak);
    if (reply == ReplaceRename) {
      answer[sizeof answer - 1] = 0;
      // A new name that would not fit is not used cut: the entry fails to be created.
      if (!ApplyNewName(name, answer)) return false;
      if (wide != nullptr) wide[0] = 0;  // the narrow name rules from now on
      continue;
    }
    // No, or a prompt that could not be shown: the target stays as it is.
    if (skipped != nullptr) *skipped = true;
    return false;
  }
  if (!folderMode && output->CreateNew(name, WideOrNull(wide))) return true;
  // A read-only target, or missing folders on the way: clear, make them, try once more.
  SetAttributes(name, WideOrNull(wide), 0);
  CreateDirectoryChain(name, WideOrNull(wide), true);
  if (!folderMode) return output->CreateNew(name, WideOrNull(wide));
  return DeleteOneFile(name, WideOrNull(wide));
}
