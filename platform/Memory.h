// Memory from the process heap: the one allocator of the system. Callers test for null and
// call OutOfMemory() (run/ErrorReport.h), which ends the run with exit code 8.
#pragma once
#include <cstddef>

// Returns null on failure. A request for 0 bytes yields a valid, unusable block.
void* MemAlloc(size_t bytes);
// A null block is ignored.
void MemFree(void* block);
// Resizes the block (MemAlloc when it is null). On failure returns null and leaves the old
// block untouched and still owned by the caller.
void* MemRealloc(void* block, size_t bytes);
