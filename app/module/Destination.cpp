/*
 * Moves the process into the chosen destination, creating it first. When that fails, the user sees
 * the folder and a loaded reason, and the run records ExitMinor and one more error.
 */
#include "app/module/Destination.h"

#include <windows.h>

#include <cstring>

#include "run/ErrorReport.h"
#include "app/SfxState.h"
#include "app/module/WindowText.h"
#include "platform/FileSystem.h"
#include "ui/Messages.h"

bool EnterDestination(SfxState& state, const char* folder) {
  CreateDirectoryChain(folder, nullptr, false);
  if (folder[0] != '\0' && SetCurrentDirectoryA(folder)) return true;
  ReportUnusableFolder(state, folder);
  return false;
}

void ReportUnusableFolder(SfxState& state, const char* folder) {
  // The folder in double quotes, a line feed, then the text.
  char text[kPathCapacity + kLoadedTextCapacity + 4];
  // The folder is capped below kPathCapacity; for example, C:\X becomes the folder in quotes, a
  // line feed, then the reason text.
  const size_t folderLength = strnlen(folder, kPathCapacity - 1);
  size_t at = 0;
  text[at++] = '"';
  std::memcpy(text + at, folder, folderLength);
  at += folderLength;
  text[at++] = '"';
  text[at++] = '\n';
  const char* reason = LoadText(TextFolderUnusable);
  std::memcpy(text + at, reason, std::strlen(reason) + 1);
  ShowMessage(state.startWindow, text, TextErrorCaption, MB_ICONEXCLAMATION);
  RecordExitCode(ExitMinor);
  ++state.run.errorCount;
}
