// Test support: a small assembler for filter byte code, written from the encoding tables
// independently of the machine's decoder (numbers go through the format's one encoder).
#pragma once
#include <cstdint>
#include <vector>

#include "unpack/FilterNumber.h"

namespace filtertest {

class BitWriter {
 public:
  // Appends the low `bits` bits of `value`, most significant first.
  void Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = bits; i-- > 0;) {
      if (bitCount % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bitCount % 8));
      ++bitCount;
    }
  }
  // The variable-length number, shortest form.
  void PutNumber(uint32_t v) { PutFilterNumber(*this, v); }
  uint64_t bitCount = 0;
  std::vector<uint8_t> bytes;
};

struct Arg {
  enum Kind { None, Reg, Imm, Mem, MemBase, MemAbs } kind = None;
  uint32_t reg = 0;
  uint32_t value = 0;  // immediate or displacement
};
inline Arg R(uint32_t i) { return {Arg::Reg, i, 0}; }
inline Arg I(uint32_t v) { return {Arg::Imm, 0, v}; }
inline Arg M(uint32_t i) { return {Arg::Mem, i, 0}; }
inline Arg M(uint32_t i, uint32_t base) { return {Arg::MemBase, i, base}; }
inline Arg MA(uint32_t address) { return {Arg::MemAbs, 0, address}; }

// Opcodes by name, and which take a byte-mode bit and how many operands.
enum Op : uint32_t {
  MOV, CMP, ADD, SUB, JZ, JNZ, INC, DEC, JMP, XOR, AND, OR, TEST, JS, JNS, JB, JBE, JA, JAE,
  PUSH, POP, CALL, RET, NOT, SHL, SHR, SAR, NEG, PUSHA, POPA, PUSHF, POPF, MOVZX, MOVSX, XCHG,
  MUL, DIV, ADC, SBB, NOP
};
inline bool HasByteBit(uint32_t op) {
  switch (op) {
    case MOV: case CMP: case ADD: case SUB: case INC: case DEC: case XOR: case AND: case OR:
    case TEST: case NOT: case SHL: case SHR: case SAR: case NEG: case XCHG: case MUL: case DIV:
    case ADC: case SBB:
      return true;
    default:
      return false;
  }
}

class Assembler {
 public:
  // Static data goes right after the checksum byte.
  explicit Assembler(const std::vector<uint8_t>& staticData = {}) {
    w.Put(0, 8);  // checksum, filled by Finish
    if (staticData.empty()) {
      w.Put(0, 1);
    } else {
      w.Put(1, 1);
      w.PutNumber(static_cast<uint32_t>(staticData.size() - 1));
      for (uint8_t b : staticData) w.Put(b, 8);
    }
  }

  // Emits one command; returns its index.
  uint32_t Emit(uint32_t op, Arg a = {}, Arg b = {}, bool byteMode = false) {
    if (op < 8) {
      w.Put(op, 4);
    } else {
      w.Put(op + 24, 6);
    }
    if (HasByteBit(op)) w.Put(byteMode ? 1 : 0, 1);
    if (a.kind != Arg::None) PutArg(a, byteMode);
    if (b.kind != Arg::None) PutArg(b, byteMode);
    return commands++;
  }
  uint32_t EmitB(uint32_t op, Arg a, Arg b = {}) { return Emit(op, a, b, true); }
  // Jump, call: to an absolute command index (encoded as index + 256).
  uint32_t Jump(uint32_t op, uint32_t index) { return Emit(op, I(index + 256)); }
  // Jump with a raw immediate (relative forms).
  uint32_t JumpRaw(uint32_t op, uint32_t raw) { return Emit(op, I(raw)); }

  uint32_t Commands() const { return commands; }

  // Pads to a whole byte with commands that change nothing (so no stray command is parsed
  // from the last byte's spare bits), sets the checksum byte and returns the code.
  std::vector<uint8_t> Finish() {
    if (w.bitCount % 2 != 0) Emit(MOV, R(0), R(0));  // 13 bits
    while (w.bitCount % 8 != 0) Emit(NOP);             // 6 bits
    std::vector<uint8_t> code = w.bytes;
    uint8_t x = 0;
    for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
    code[0] = x;
    return code;
  }

 private:
  void PutArg(const Arg& a, bool byteMode) {
    switch (a.kind) {
      case Arg::Reg:
        w.Put(8 | a.reg, 4);
        break;
      case Arg::Imm:
        w.Put(0, 2);
        if (byteMode)
          w.Put(a.value & 0xFF, 8);
        else
          w.PutNumber(a.value);
        break;
      case Arg::Mem:
        w.Put(2, 3);
        w.Put(a.reg, 3);
        break;
      case Arg::MemBase:
        w.Put(6, 4);
        w.Put(a.reg, 3);
        w.PutNumber(a.value);
        break;
      case Arg::MemAbs:
        w.Put(7, 4);
        w.PutNumber(a.value);
        break;
      default:
        break;
    }
  }

  BitWriter w;
  uint32_t commands = 0;
};

}  // namespace filtertest
