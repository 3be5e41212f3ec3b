/*
 * Memory comes from the process heap. A request for zero bytes is given one byte, MemFree ignores
 * a null block and MemRealloc allocates when given one.
 */
#include <windows.h>
#include "platform/Memory.h"

void* MemAlloc(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes == 0 ? 1 : bytes); }
void MemFree(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}
void* MemRealloc(void* block, size_t bytes) {
  if (block == nullptr) return MemAlloc(bytes);
  return HeapReAlloc(GetProcessHeap(), 0, block, bytes == 0 ? 1 : bytes);
}
