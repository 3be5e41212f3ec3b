#include <cstdlib>
#include "platform/Memory.h"

// realloc and malloc of 0 bytes may return null; one byte keeps null meaning failure.
void* MemAlloc(size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void MemFree(void* block) { std::free(block); }
void* MemRealloc(void* block, size_t bytes) {
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}
