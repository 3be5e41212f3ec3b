/*
 * Pool memory comes zero-filled from calloc, or null on failure; freeing ignores the size.
 */
#include "unpack/PpmPoolMemory.h"

#include <cstdlib>

void* AllocatePoolMemory(size_t bytes) { return std::calloc(bytes, 1); }

void FreePoolMemory(void* memory, size_t) { std::free(memory); }
