// Filter programs the packer attaches to its filter records. Each is byte code for the filter
// machine that performs the same transform as the built-in routine of its kind, padded to the
// standard program's length, with free bits set so that its CRC-32 is the standard one: every
// extractor recognises it and runs the native routine, and one that interprets it gets the
// same result.
//
// Domains: the x86 programs handle every size and file offset; the delta program handles
// 1 <= channels (R0) <= size (R4) < 0x1E000; the RGB program 1 <= size < 0x1E000,
// 3 <= R0 (width + 3) < 0x80000000 and R1 (posR) <= 2; the audio program
// 1 <= channels (R0) <= size < 0x1E000: the records the packer writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The program for StandardE8, StandardE8E9, StandardDelta, StandardRgb or StandardAudio
// (unpack/FilterMachine.h); empty for other kinds. Built on first use and kept.
const std::vector<uint8_t>& PackerFilterProgram(uint32_t kind);

// Sets the bits at `freeBits` (bit i is bit 7 - i % 8 of byte i / 8, byte 0 excluded) and the
// check byte code[0] (the XOR of the other bytes) so that the standard CRC-32 of `code` is
// `crc`. Returns false when these bits cannot give that CRC.
bool ForceFilterCrc(std::vector<uint8_t>& code, const std::vector<size_t>& freeBits, uint32_t crc);
