// Random bytes from the operating system's source (salts of encrypted archives).
#pragma once
#include <cstddef>

// False when the source cannot be read; the buffer is then unusable.
bool FillRandom(void* buffer, size_t size);
