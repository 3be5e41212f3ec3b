// DiskFile's error policy and bookkeeping; the system calls are in the backend
// (platform/posix/DiskFilePosix.cpp, platform/win32/DiskFileWin32.cpp).
#include "run/DiskFile.h"

#include <cstring>

#include "run/ErrorReport.h"
#include "platform/CodePage.h"
#include "platform/DiskFileNative.h"
#include "platform/FileSystem.h"
#include "run/OpenFileTable.h"
#include "platform/StringUtil.h"

namespace {

// Fills both name buffers from the caller's names, or fails when a name does not fit (the
// open then fails instead of working on a cut name). The narrow name is made from the wide
// one when there is no narrow name.
bool PrepareNames(const char* name, const WideChar* wideName, char* narrowOut,
                  WideChar* wideOut) {
  narrowOut[0] = 0;
  wideOut[0] = 0;
  if (wideName != nullptr && wideName[0] != 0) {
    size_t n = WideLen(wideName);
    if (n >= kPathCapacity) return false;
    memcpy(wideOut, wideName, (n + 1) * sizeof(WideChar));
  }
  if (name != nullptr && name[0] != 0) {
    size_t n = strlen(name);
    if (n >= kPathCapacity) return false;
    memcpy(narrowOut, name, n + 1);
  } else if (wideOut[0] != 0) {
    if (!ToNarrow(wideOut, narrowOut, kPathCapacity)) return false;
  }
  return narrowOut[0] != 0 || wideOut[0] != 0;
}

// The early end's close (CloseAllFiles): nothing more is reported, and a file still being
// created is deleted, since what it holds is unfinished.
bool CloseAtEnd(DiskFile* file) {
  file->reportErrors = false;
  return file->CreatedHere() ? file->CloseAndDelete() : file->Close();
}

}  // namespace

DiskFile::DiskFile() = default;

DiskFile::~DiskFile() {
  if (IsOpen()) {
    if (createdHere) {
      CloseAndDelete();
    } else {
      Close();
    }
  }
  // A file whose close failed while CloseAllFiles ran may still be listed: never leave the
  // table pointing at a destroyed object.
  LeaveOpenFile(this);
}

bool DiskFile::OpenCommon(const char* name, const WideChar* wide, bool create, bool update,
                          bool shareWrite) {
  // Reopening replaces the file: the previous one is closed first so its handle and table
  // entry are not lost.
  if (IsOpen()) Close();
  char narrowBuf[kPathCapacity];
  WideChar wideBuf[kPathCapacity];
  if (!PrepareNames(name, wide, narrowBuf, wideBuf)) return false;
  FileHandle h = NativeOpenFile(narrowBuf, wideBuf, create, update, shareWrite);
  if (h == kNoFileHandle) return false;
  handle = h;
  createdHere = create;
  memcpy(narrowName, narrowBuf, sizeof narrowName);
  memcpy(wideName, wideBuf, sizeof wideName);
  EnterOpenFile(this, CloseAtEnd);
  return true;
}

bool DiskFile::OpenExisting(const char* name, const WideChar* wide, bool update,
                            bool sharedWriteNow) {
  createdHere = false;
  return OpenCommon(name, wide, false, update, sharedWriteNow || sharedWrite);
}

bool DiskFile::OpenOrReport(const char* name, const WideChar* wide) {
  if (OpenExisting(name, wide)) return true;
  ReportOpenFailure(name != nullptr ? name : "");
  return false;
}

bool DiskFile::CreateNew(const char* name, const WideChar* wide) {
  return OpenCommon(name, wide, true, true, false);
}

bool DiskFile::CreateOrReport(const char* name, const WideChar* wide) {
  if (CreateNew(name, wide)) return true;
  RecordExitCode(ExitCreateFailed);
  ReportCreateFailure(name != nullptr ? name : "");
  return false;
}

bool DiskFile::Close() {
  bool ok = true;
  if (IsOpen()) {
    ok = NativeCloseFile(handle);
    if (ok || !IsClosingAllFiles()) LeaveOpenFile(this);
    handle = kNoFileHandle;
  }
  ++closeCount;
  if (!ok && reportErrors) FailClose(narrowName);
  return ok;
}

bool DiskFile::CloseAndDelete() {
  if (IsOpen()) Close();
  createdHere = false;
  return DeleteOneFile(narrowName, wideName);
}

void DiskFile::Write(const void* buffer, size_t count) {
  if (count == 0) return;
  for (;;) {
    size_t written = 0;
    if (NativeWriteFile(handle, buffer, count, &written) && written == count) return;
    if (!reportErrors) return;
    if (!AskRetryWrite(narrowName)) FailWrite(narrowName);
    // Undo what the failed call did write, so the retry writes the block exactly once.
    if (written > 0) {
      uint64_t here = Tell();
      if (here != kBadPosition && here >= written) {
        Seek(static_cast<int64_t>(here - written), SeekBegin);
      }
    }
  }
}

bool DiskFile::WriteFromView(const void* buffer, size_t count) {
  if (count == 0) return true;
  size_t written = 0;
  if (NativeWriteFile(handle, buffer, count, &written) && written == count) return true;
  const bool sourceFault = NativeWriteSourceUnreadable();
  // Undo what the failed call did write: the caller goes on from where this call began.
  const uint64_t here = Tell();
  if (here != kBadPosition && here >= written) {
    Seek(static_cast<int64_t>(here - written), SeekBegin);
  }
  if (sourceFault) {
    NativeSetEnd(handle);
    return false;
  }
  Write(buffer, count);
  return true;
}

int64_t DiskFile::ReadRaw(void* buffer, size_t count) {
  constexpr size_t kLimit = static_cast<size_t>(INT64_MAX);
  if (count > kLimit) count = kLimit;
  size_t got = 0;
  if (NativeReadFile(handle, buffer, count, &got)) return static_cast<int64_t>(got);
  // Some character devices and pipes refuse large reads.
  constexpr size_t kSmallRead = 20000;
  if (count > kSmallRead && NativeIsCharacterOrPipe(handle)) {
    got = 0;
    if (NativeReadFile(handle, buffer, kSmallRead, &got)) return static_cast<int64_t>(got);
  }
  return -1;
}

int64_t DiskFile::Read(void* buffer, size_t count) {
  int64_t got = ReadRaw(buffer, count);
  if (got == -1 && reportErrors) FailRead(narrowName);
  return got;
}

uint8_t DiskFile::ReadOneByte() {
  uint8_t byte = 0;
  return Read(&byte, 1) == 1 ? byte : 0;
}

bool DiskFile::SeekQuiet(int64_t offset, SeekMethod method) {
  if (!IsOpen()) return true;
  if (offset < 0 && method == SeekBegin) return false;
  // The system takes a negative offset from the current position or the end directly and
  // refuses one that would land before the start.
  uint64_t position = 0;
  return NativeSetPosition(handle, offset, method, &position);
}

void DiskFile::Seek(int64_t offset, SeekMethod method) {
  if (!SeekQuiet(offset, method) && reportErrors) FailSeek();
}

uint64_t DiskFile::Tell() {
  if (!IsOpen()) return kBadPosition;
  uint64_t position = 0;
  if (NativeSetPosition(handle, 0, SeekCurrent, &position)) return position;
  if (reportErrors) FailSeek();
  return kBadPosition;
}

uint64_t DiskFile::Length() {
  if (!IsOpen()) return 0;
  SavedPosition saved(*this);
  Seek(0, SeekEnd);
  return Tell();
}

void DiskFile::Preallocate(uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX) || !IsOpen()) return;
  const uint64_t here = Tell();
  // Never shorter: setting the end below the data would cut it.
  if (here == kBadPosition || Length() >= size) return;
  // Real allocation where the system has it: writing into blocks that already exist is
  // cheaper than filling a sparse file, and a full disk shows at once.
  if (NativeReserve(handle, size)) {
    Seek(static_cast<int64_t>(here), SeekBegin);
    return;
  }
  if (SeekQuiet(static_cast<int64_t>(size), SeekBegin)) {
    NativeSetEnd(handle);
    Seek(static_cast<int64_t>(here), SeekBegin);
  }
}

bool DiskFile::TruncateHere() { return IsOpen() && NativeSetEnd(handle); }

void DiskFile::SetTimes(const FileStamp* modified, const FileStamp* created,
                        const FileStamp* accessed) {
  if (!IsOpen()) return;
  auto timeOf = [](const FileStamp* s) -> FileTime {
    return s != nullptr && s->IsSet() ? s->ToFileTime() : 0;
  };
  FileTime m = timeOf(modified), c = timeOf(created), a = timeOf(accessed);
  if (m == 0 && c == 0 && a == 0) return;
  NativeSetTimes(handle, c, a, m);
}

bool DiskFile::GetTimes(FileTime* modified, FileTime* created, FileTime* accessed) {
  if (!IsOpen()) return false;
  FileTime c = 0, a = 0, m = 0;
  if (!NativeGetTimes(handle, &c, &a, &m)) return false;
  if (modified != nullptr) *modified = m;
  if (created != nullptr) *created = c;
  if (accessed != nullptr) *accessed = a;
  return true;
}

bool DiskFile::SetAttributesByName(uint32_t attributes) {
  return SetAttributes(narrowName, wideName, attributes);
}

bool DiskFile::IsCharacterOrPipe() { return IsOpen() && NativeIsCharacterOrPipe(handle); }

SavedPosition::SavedPosition(DiskFile& f)
    : file(f), position(f.Tell()), closeCount(f.CloseCount()) {}

void SavedPosition::Restore() {
  if (restored) return;
  restored = true;
  if (file.CloseCount() == closeCount && position != kBadPosition) {
    file.Seek(static_cast<int64_t>(position), SeekBegin);
  }
}
