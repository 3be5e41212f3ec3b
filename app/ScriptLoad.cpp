#include "app/ScriptLoad.h"

#include <cstring>
#include <memory>
#include <new>

#include "run/ErrorReport.h"
#include "archive/ArchiveComment.h"
#include "archive/ArchiveReader.h"
#include "run/GrowArray.h"
#include "platform/Memory.h"

void LoadScript(const char* archivePath, char** text, int32_t* length) {
  ResetErrors();
  // The reader carries its header buffers and key schedule: on the heap, not the stack.
  std::unique_ptr<ArchiveReader> reader(new (std::nothrow) ArchiveReader);
  if (!reader) OutOfMemory();
  // A failed Open has logged TextCannotOpen or TextUnknownArchive and closed the file.
  if (!reader->Open(archivePath)) return;

  GrowArray<uint8_t> comment;
  if (!ReadComment(*reader, comment)) return;
  // The length is kept in 32 bits and the copy needs one byte more.
  if (comment.count >= static_cast<size_t>(INT32_MAX)) return;
  // No memory for the copy ends the run like every failed allocation: an installer must
  // never go on as if it had no script (no licence, no setup program, other destination).
  char* copy = static_cast<char*>(MemAlloc(comment.count + 1));
  if (copy == nullptr) OutOfMemory();
  *length = static_cast<int32_t>(comment.count);
  std::memcpy(copy, comment.items, comment.count);
  copy[comment.count] = '\0';
  *text = copy;
}
