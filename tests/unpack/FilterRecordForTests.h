// Test support: filter records and tiny filter programs written by hand.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/unpack/BitWriterForTests.h"
#include "tests/unpack/LzStreamForTests.h"

namespace lztest {

inline void PutNumber(BitWriterForTests& w, uint32_t v) {
  if (v < 16) {
    w.Put(0, 2);
    w.Put(v, 4);
  } else if (v < 256) {
    w.Put(1, 2);
    w.Put(v, 8);
  } else if (v < 0x10000) {
    w.Put(2, 2);
    w.Put(v, 16);
  } else {
    w.Put(3, 2);
    w.Put(v, 32);
  }
}

// A "negative" number: 01 0000 then the low byte, read as 0xFFFFFF00 | byte.
inline void PutNegative(BitWriterForTests& w, uint8_t low) {
  w.Put(1, 2);
  w.Put(0, 4);
  w.Put(low, 8);
}

constexpr int kImmediate = -1;

// Pads a program to whole bytes: an odd count gets "INC R0" (9 bits), then NOPs (6 bits each).
inline void PadToBytes(BitWriterForTests& w) {
  if (w.BitCount() % 2 != 0) {
    w.Put(6, 4);     // INC
    w.PutBit(0);     // word mode
    w.Put(0x8, 4);   // R0
  }
  while (w.BitCount() % 8 != 0) w.Put(0x3F, 6);
}

// Byte code of "MOV byte [address], source" where the source is a register or an immediate,
// padded with NOPs to whole bytes, after its checksum byte.
inline std::vector<uint8_t> MovByteProgram(uint32_t address, int reg, uint8_t immediate = 0) {
  BitWriterForTests w;
  w.PutBit(0);     // no static data
  w.Put(0, 4);     // MOV
  w.PutBit(1);     // byte mode
  w.Put(0x7, 4);   // memory operand [base]
  PutNumber(w, address);
  if (reg >= 0) {
    w.Put(0x8 | static_cast<uint32_t>(reg), 4);
  } else {
    w.Put(0, 2);
    w.Put(immediate, 8);
  }
  PadToBytes(w);
  std::vector<uint8_t> body = w.Bytes();
  uint8_t check = 0;
  for (uint8_t b : body) check ^= b;
  body.insert(body.begin(), check);
  return body;
}

struct Record {
  int number = -2;           // -2: no number (the last slot); -1: negative; else n as coded
  uint8_t negativeLow = 0;
  uint32_t start = 0;
  bool plus258 = false;
  int64_t length = -1;       // -1: the slot's last length
  std::vector<std::pair<int, uint32_t>> registers;
  std::vector<uint8_t> program;  // for a new slot
  std::vector<uint8_t> extraGlobal;
};

// The record's flags (without the body length bits) and its body.
inline std::pair<uint8_t, std::vector<uint8_t>> RecordBytes(const Record& r) {
  uint8_t flags = 0;
  BitWriterForTests w;
  if (r.number != -2) {
    flags |= 0x80;
    if (r.number == -1) {
      PutNegative(w, r.negativeLow);
    } else {
      PutNumber(w, static_cast<uint32_t>(r.number));
    }
  }
  PutNumber(w, r.start);
  if (r.plus258) flags |= 0x40;
  if (r.length >= 0) {
    flags |= 0x20;
    PutNumber(w, static_cast<uint32_t>(r.length));
  }
  if (!r.registers.empty()) {
    flags |= 0x10;
    uint32_t mask = 0;
    for (auto& reg : r.registers) mask |= 1u << reg.first;
    w.Put(mask, 7);
    for (int i = 0; i < 7; ++i) {
      for (auto& reg : r.registers) {
        if (reg.first == i) PutNumber(w, reg.second);
      }
    }
  }
  if (!r.program.empty()) {
    PutNumber(w, static_cast<uint32_t>(r.program.size()));
    for (uint8_t b : r.program) w.PutByte(b);
  }
  if (!r.extraGlobal.empty()) {
    flags |= 0x08;
    PutNumber(w, static_cast<uint32_t>(r.extraGlobal.size()));
    for (uint8_t b : r.extraGlobal) w.PutByte(b);
  }
  return {flags, w.Bytes()};
}

inline void PutRecord(LzStreamWriter& s, const Record& r) {
  auto record = RecordBytes(r);
  s.FilterRecord(record.first, record.second);
}

}  // namespace lztest
