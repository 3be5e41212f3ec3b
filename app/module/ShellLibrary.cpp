#include "app/module/ShellLibrary.h"

#include "platform/SystemLibrary.h"

namespace {

// A procedure of a loaded library into a typed pointer; false when it is missing.
template <typename Function>
bool Look(HMODULE library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return out != nullptr;
}

// The library is tried once per run; a failure is remembered too.
enum class Loaded { NotTried, Yes, No };

ShellCalls shellCalls;
Loaded shellLoaded = Loaded::NotTried;

}  // namespace

const ShellCalls* ShellFunctions() {
  if (shellLoaded == Loaded::NotTried) {
    HMODULE shell = LoadSystemLibrary(L"shell32.dll");
    ShellCalls& c = shellCalls;
    const bool all = shell != nullptr && Look(shell, "ShellExecuteExA", c.executeEx) &&
                     Look(shell, "SHFileOperationA", c.fileOperation) &&
                     Look(shell, "SHBrowseForFolderA", c.browseForFolder) &&
                     Look(shell, "SHGetPathFromIDListA", c.pathFromIdList) &&
                     Look(shell, "SHGetSpecialFolderLocation", c.specialFolderLocation) &&
                     Look(shell, "SHGetMalloc", c.getMalloc) &&
                     Look(shell, "SHChangeNotify", c.changeNotify) &&
                     Look(shell, "SHGetFileInfoA", c.getFileInfo);
    shellLoaded = all ? Loaded::Yes : Loaded::No;
  }
  return shellLoaded == Loaded::Yes ? &shellCalls : nullptr;
}

void FreeItemList(PIDLIST_ABSOLUTE items) {
  const ShellCalls* shell = ShellFunctions();
  IMalloc* allocator = nullptr;
  if (items == nullptr || shell == nullptr || FAILED(shell->getMalloc(&allocator))) return;
  allocator->Free(items);
  allocator->Release();
}
