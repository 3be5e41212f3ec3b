// Settling what is already at a target path before an entry is written, and creating the
// output file (or, in folder mode, removing a file that holds a folder's name).
#pragma once
#include <cstdint>
#include "extract/ExtractOptions.h"
#include "platform/Types.h"

class DiskFile;

// output: the file to create, or null (folder mode: a file in the way of a folder entry is
// deleted). name (kPathCapacity bytes) may be changed by a rename; wide (kPathCapacity units,
// may be null) is emptied then. skipped (optional) tells that the target was left alone by
// choice (No, or mode 2). The replace prompt is asked only while the run has not chosen for
// every file (RunState overwriteAll, skipExisting); its "all" answers set that choice.
// Cancel ends the run with ExitUserBreak. A target that is a file
// the archive is read from (platform/WriteGuard.h) fails at once, without a question.
// True when the output file was created, or (folder mode) the file in the way was deleted.
bool PrepareOutputFile(DiskFile* output, char* name, WideChar* wide, uint64_t size,
                       uint32_t dosTime, bool* skipped, int32_t mode);

// When the target name is only the short (8.3) alias of another file, gives that file a new
// alias so the name is free. True when it did so. POSIX has no short names: always false.
bool FixShortNameClash(const char* name, const WideChar* wide);
