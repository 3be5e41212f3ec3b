/*
 * Allocates count * size bytes; an overflow or a failure ends the run through OutOfMemory.
 */
#include "platform/Memory.h"
#include <cstdint>
#include "app/ErrorReport.h"

void* MemAllocArrayOrDie(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) OutOfMemory();
  void* block = MemAlloc(count * size);
  if (block == nullptr) OutOfMemory();
  return block;
}
