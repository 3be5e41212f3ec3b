/*
 * Loads shell32.dll once per run and keeps its calls in one table: the first ShellFunctions call
 * fills it and records whether every lookup succeeded, and each later call returns the table or
 * null without trying again.
 */
#include "app/module/ShellLibrary.h"

#include "platform/SystemLibrary.h"

namespace {

// The library is tried once per run; a failure is remembered too.
enum class Loaded { NotTried, Yes, No };

ShellCalls shellCalls;
Loaded shellLoaded = Loaded::NotTried;

}  // namespace

const ShellCalls* ShellFunctions() {
  if (shellLoaded == Loaded::NotTried) {
    HMODULE shell = LoadSystemLibrary(L"shell32.dll");
    ShellCalls& c = shellCalls;
    // The lookups stop at the first missing one; a partly filled table is never handed out,
    // because shellLoaded then becomes No.
    const bool all = shell != nullptr && LookUpProcedure(shell, "ShellExecuteExA", c.executeEx) &&
                     LookUpProcedure(shell, "SHFileOperationA", c.fileOperation) &&
                     LookUpProcedure(shell, "SHBrowseForFolderA", c.browseForFolder) &&
                     LookUpProcedure(shell, "SHGetPathFromIDListA", c.pathFromIdList) &&
                     LookUpProcedure(shell, "SHGetSpecialFolderLocation", c.specialFolderLocation) &&
                     LookUpProcedure(shell, "SHGetMalloc", c.getMalloc) &&
                     LookUpProcedure(shell, "SHChangeNotify", c.changeNotify) &&
                     LookUpProcedure(shell, "SHGetFileInfoA", c.getFileInfo);
    shellLoaded = all ? Loaded::Yes : Loaded::No;
  }
  return shellLoaded == Loaded::Yes ? &shellCalls : nullptr;
}

void FreeItemList(PIDLIST_ABSOLUTE items) {
  const ShellCalls* shell = ShellFunctions();
  IMalloc* allocator = nullptr;
  // A null list, a missing shell or a failed allocator query frees nothing.
  if (items == nullptr || shell == nullptr || FAILED(shell->getMalloc(&allocator))) return;
  allocator->Free(items);
  allocator->Release();
}
