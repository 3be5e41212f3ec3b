// Native routines of the seven standard filters. Each works on the filter machine's memory
// (kFilterMemorySize + kFilterMemorySpare bytes) and takes its parameters from the registers
// R0-R7; every position it touches stays inside the memory whatever the registers hold.
#pragma once
#include <cstdint>

void RunStandardFilter(uint32_t kind, uint8_t* memory, const uint32_t* registers);
