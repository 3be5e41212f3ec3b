// The process-wide open-file table. Single-threaded: only the run's one thread touches it.
#include "run/OpenFileTable.h"

namespace {
// A fixed table of kOpenFileSlots entries; a null entry is a free slot.
DiskFile* openFiles[kOpenFileSlots] = {};
// Only the close function handed in by the latest EnterOpenFile call is kept; CloseAllFiles uses
// it for every listed file.
CloseListedFile closeListed = nullptr;
int closingAll = 0;
}  // namespace

void EnterOpenFile(DiskFile* file, CloseListedFile close) {
  closeListed = close;
  DiskFile** freeSlot = nullptr;
  for (DiskFile*& slot : openFiles) {
    // The whole table is scanned before any slot is taken, so a file is never listed twice and
    // takes the first free slot.
    if (slot == file) return;
    if (slot == nullptr && freeSlot == nullptr) freeSlot = &slot;
  }
  if (freeSlot != nullptr) *freeSlot = file;
}

void LeaveOpenFile(DiskFile* file) {
  for (DiskFile*& slot : openFiles) {
    if (slot == file) slot = nullptr;
  }
}

bool IsClosingAllFiles() { return closingAll != 0; }

size_t OpenFileCount() {
  size_t n = 0;
  for (DiskFile* slot : openFiles) n += slot != nullptr;
  return n;
}

bool CloseAllFiles() {
  // A counter, so IsClosingAllFiles reports true while the close callbacks run.
  ++closingAll;
  bool all = true;
  for (DiskFile*& slot : openFiles) {
    DiskFile* file = slot;
    if (file == nullptr) continue;
    if (closeListed(file)) {
      slot = nullptr;
    } else {
      // A file that could not be closed stays listed.
      all = false;
    }
  }
  --closingAll;
  return all;
}
