// Memory from the process heap: the one allocator of the system. Callers test for null and
// call OutOfMemory() (app/ErrorReport.h), which ends the run with exit code 8.
#pragma once
#include <cstddef>

// Returns null on failure. A request for 0 bytes yields a valid, unusable block.
void* MemAlloc(size_t bytes);
// A null block is ignored.
void MemFree(void* block);
// Resizes the block (MemAlloc when it is null). On failure returns null and leaves the old
// block untouched and still owned by the caller.
void* MemRealloc(void* block, size_t bytes);

// MemAlloc of count * size bytes that ends the run through OutOfMemory() on failure or when
// the product does not fit a size_t.
void* MemAllocArrayOrDie(size_t count, size_t size);
