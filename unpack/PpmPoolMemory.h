// The PPM pool's backing memory, zero-filled. The host version asks for large pages where the
// system offers them: the model reads its records at random across the pool, and with small
// pages most of those reads also miss the address translation cache.
#pragma once
#include <cstddef>

void* AllocatePoolMemory(size_t bytes);  // nullptr when memory is short
void FreePoolMemory(void* memory, size_t bytes);
