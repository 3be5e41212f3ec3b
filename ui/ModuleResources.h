// What the text loader needs of the running module: its string table, its dialog resources
// and its folder. Windows reads the module's resources; POSIX has none of them.
#pragma once
#include <cstddef>
#include <cstdint>

// String `id` of the module's string table in the ANSI code page, cut to capacity - 1 bytes
// on a whole character. False when the module has no such string.
bool LoadModuleString(uint32_t id, char* out, size_t capacity);
// True when the module has a dialog resource of that name.
bool ModuleHasDialog(const char* name);
// The module's folder with a trailing separator; false when it cannot be found or does not fit.
bool ModuleFolder(char* out, size_t capacity);
