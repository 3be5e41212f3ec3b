// The standard filter programs: the seven byte-code programs packers attach to filter records,
// each known by its exact length and CRC-32. The filter machine runs a program with one of
// these signatures as its native routine (FilterBuiltins.cpp) instead of interpreting it; the
// packer pads and adjusts its own programs to these signatures so that they are recognised.
#pragma once
#include <cstddef>
#include <cstdint>

// The built-in filters, numbered as in the standard table.
enum StandardFilterKind : uint32_t {
  StandardNone = 0,
  StandardE8 = 1,        // x86 calls
  StandardE8E9 = 2,      // x86 calls and jumps
  StandardItanium = 3,   // Itanium branches
  StandardRgb = 4,       // RGB image
  StandardAudio = 5,     // audio
  StandardDelta = 6,     // byte-wise delta
  StandardUpcase = 7,    // upper-case text
};

struct StandardFilterSignature {
  uint32_t kind;
  uint32_t length;  // bytes of byte code, check byte included
  uint32_t crc;     // standard CRC-32 of those bytes
};

constexpr StandardFilterSignature kStandardFilters[] = {
    {StandardE8, 53, 0xAD576887},      {StandardE8E9, 57, 0x3CD7E57E},
    {StandardItanium, 120, 0x3769893F}, {StandardDelta, 29, 0x0E06077D},
    {StandardRgb, 149, 0x1C2C5DC8},    {StandardAudio, 216, 0xBC85E701},
    {StandardUpcase, 40, 0x46B9C560},
};

// The signature of `kind`, or null for StandardNone and unknown kinds.
const StandardFilterSignature* StandardFilterOf(uint32_t kind);
// Kind of the standard program with this exact length and CRC-32, or StandardNone.
uint32_t FindStandardFilter(const uint8_t* code, size_t length);
