// The ids of the module's texts: one enumerator per line of resources/strings.txt, generated
// by scripts/gen_strings.py. LoadText and the error log take them.
#pragma once
#include <cstdint>

enum TextId : uint32_t {
#include "TextIds.inc"
};
