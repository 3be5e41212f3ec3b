// The string table compiled into the program (UTF-8), generated from resources/strings.txt.
#pragma once
#include <cstdint>

// The text of string `id`, or null when the table has no such string.
const char* BuiltinText(uint32_t id);
