// Where a file holds x86 machine code: the executable sections of a PE image (i386 or
// x86-64) or the executable load segments of an ELF file (i386 or x86-64), read from the
// headers at the start of the file. Only those ranges go through the x86 filter: the rest of
// an executable (resources, tables, debug data) only gets worse from it, and in large DLLs
// that rest is most of the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct FileRange {
  uint64_t start;
  uint64_t end;  // exclusive
};

// The code ranges of the file whose first `size` bytes are `head`, sorted, merged and cut to
// `fileSize`. Empty when the head is no x86 executable or its headers lie beyond `size`.
std::vector<FileRange> FindX86CodeRanges(const uint8_t* head, size_t size, uint64_t fileSize);
