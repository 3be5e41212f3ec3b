// The byte code interpreter of the filter machine.
#include "platform/Endian.h"
#include "unpack/FilterBuiltins.h"
#include "unpack/FilterMachine.h"

namespace {

// Where an operand lives during one command: a 32-bit cell (a register, or the immediate's own
// value in the prepared command) or a byte address in memory (always below the memory size;
// a word there may reach into the spare bytes).
struct Location {
  uint32_t* cell;
  uint8_t* bytes;
};

// Resolves command operands against one run's registers and memory, and reads or writes them as a
// byte or a little-endian word; it holds only pointers, so both must outlive it.
class Operands {
 public:
  Operands(uint32_t* registers, uint8_t* memory) : r(registers), mem(memory) {}

  // The operand is taken by reference because an immediate comes back as a pointer to its own
  // value, so a Set on an immediate destination rewrites that command for later passes; a register
  // keeps only its low three bits.
  Location Locate(FilterOperand& op) const {
    switch (op.kind) {
      case OperandRegister:
        return {&r[op.value & 7], nullptr};
      case OperandMemory: {
        // An index above kFilterNoRegister is clamped to it; that register plus the base, masked,
        // gives a byte inside the memory for any register value.
        uint32_t index = op.value <= kFilterNoRegister ? op.value : kFilterNoRegister;
        return {nullptr, mem + ((r[index] + op.base) & kFilterMemoryMask)};
      }
      default:
        return {&op.value, nullptr};
    }
  }

  // In byte mode a cell gives its low byte and memory gives one byte; otherwise the whole cell or
  // a little-endian word is read.
  static uint32_t Get(Location at, bool byteMode) {
    if (at.cell != nullptr) return byteMode ? (*at.cell & 0xFF) : *at.cell;
    return byteMode ? *at.bytes : LoadLe32(at.bytes);
  }

  // Byte mode on a cell replaces only its low byte and keeps the other 24 bits.
  static void Set(Location at, bool byteMode, uint32_t v) {
    if (at.cell != nullptr) {
      *at.cell = byteMode ? ((*at.cell & ~0xFFu) | (v & 0xFF)) : v;
    } else if (byteMode) {
      *at.bytes = static_cast<uint8_t>(v);
    } else {
      StoreLe32(at.bytes, v);
    }
  }

  // Stack addresses wrap with the same mask as memory operands, so R7 needs no range check before
  // a push or pop.
  uint8_t* Stack(uint32_t address) const { return mem + (address & kFilterMemoryMask); }

 private:
  uint32_t* r;
  uint8_t* mem;
};

// Z when the result is 0, else S from its bit 31 (and C as the caller says).
inline uint32_t ResultFlags(uint32_t r) { return r == 0 ? kFilterFlagZero : (r & kFilterFlagSign); }

}  // namespace

// Runs from the first command and returns true when execution runs off the end, jumps past it, or
// returns with R7 at or above kFilterStackTop; it returns false only when the budget is spent at a
// jump.
bool FilterMachine::Run(FilterCommands& commands) {
  uint32_t* const r = registers;
  const Operands ops(registers, memory);
  FilterCommand* const code = commands.data();
  const uint32_t count = static_cast<uint32_t>(commands.size());
  // A local copy, renewed from instructionBudget on each run; every executed command costs one.
  int64_t budget = instructionBudget;
  uint32_t ip = 0;

  while (ip < count) {
    FilterCommand& cmd = code[ip];
    const bool b = cmd.byteMode;
    --budget;
    uint32_t target;
    switch (cmd.opcode) {
      case FilterMov: {
        Location a = ops.Locate(cmd.operand1);
        Operands::Set(a, b, Operands::Get(ops.Locate(cmd.operand2), b));
        break;
      }
      case FilterCmp: {
        uint32_t x = Operands::Get(ops.Locate(cmd.operand1), b);
        uint32_t res = x - Operands::Get(ops.Locate(cmd.operand2), b);
        // The carry is a borrow: the result exceeds x only when y was larger, so 1 cmp 2 gives
        // 0xFFFFFFFF with C and S set.
        flags = res == 0 ? kFilterFlagZero : ((res > x ? kFilterFlagCarry : 0) | (res & kFilterFlagSign));
        break;
      }
      case FilterAdd: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t res = x + Operands::Get(ops.Locate(cmd.operand2), b);
        // The carry is set when the sum wrapped below x; the flags come from the 32-bit sum,
        // before Set keeps only the low byte in byte mode.
        flags = res == 0 ? kFilterFlagZero : ((res < x ? kFilterFlagCarry : 0) | (res & kFilterFlagSign));
        Operands::Set(a, b, res);
        break;
      }
      case FilterSub: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t res = x - Operands::Get(ops.Locate(cmd.operand2), b);
        flags = res == 0 ? kFilterFlagZero : ((res > x ? kFilterFlagCarry : 0) | (res & kFilterFlagSign));
        Operands::Set(a, b, res);
        break;
      }
      case FilterJz:
        if ((flags & kFilterFlagZero) == 0) break;
        // Jump targets are command indices and are always read as 32-bit values, whatever the byte
        // mode.
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterJnz:
        if ((flags & kFilterFlagZero) != 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterInc:
      case FilterDec: {
        Location a = ops.Locate(cmd.operand1);
        // Dec adds 0xFFFFFFFF, which is -1 modulo 2^32; like the logic operations, it sets only Z
        // or S and clears C.
        uint32_t res = Operands::Get(a, b) + (cmd.opcode == FilterInc ? 1u : 0xFFFFFFFFu);
        flags = ResultFlags(res);
        Operands::Set(a, b, res);
        break;
      }
      case FilterJmp:
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterXor:
      case FilterAnd:
      case FilterOr: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t y = Operands::Get(ops.Locate(cmd.operand2), b);
        uint32_t res = cmd.opcode == FilterXor ? (x ^ y) : cmd.opcode == FilterAnd ? (x & y) : (x | y);
        flags = ResultFlags(res);
        Operands::Set(a, b, res);
        break;
      }
      case FilterTest: {
        uint32_t x = Operands::Get(ops.Locate(cmd.operand1), b);
        flags = ResultFlags(x & Operands::Get(ops.Locate(cmd.operand2), b));
        break;
      }
      case FilterJs:
        if ((flags & kFilterFlagSign) == 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterJns:
        if ((flags & kFilterFlagSign) != 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterJb:
        if ((flags & kFilterFlagCarry) == 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterJbe:
        if ((flags & (kFilterFlagCarry | kFilterFlagZero)) == 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterJa:
        if ((flags & (kFilterFlagCarry | kFilterFlagZero)) != 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterJae:
        if ((flags & kFilterFlagCarry) != 0) break;
        target = Operands::Get(ops.Locate(cmd.operand1), false);
        goto jump;
      case FilterPush: {
        // Push and Pop move whole words and ignore byte mode; R7 drops by 4 before the store, so
        // it points at the last word pushed.
        uint32_t x = Operands::Get(ops.Locate(cmd.operand1), false);
        r[7] -= 4;
        StoreLe32(ops.Stack(r[7]), x);
        break;
      }
      case FilterPop:
        Operands::Set(ops.Locate(cmd.operand1), false, LoadLe32(ops.Stack(r[7])));
        r[7] += 4;
        break;
      case FilterCall:
        target = Operands::Get(ops.Locate(cmd.operand1), false);  // read before the push
        r[7] -= 4;
        // The return address is the next command index, so Ret resumes after the call; a call from
        // the last command returns past the end and ends the run.
        StoreLe32(ops.Stack(r[7]), ip + 1);
        goto jump;
      case FilterRet:
        // There is no return address to take here, so the run ends as a success.
        if (r[7] >= kFilterStackTop) return true;
        target = LoadLe32(ops.Stack(r[7]));
        r[7] += 4;
        goto jump;
      case FilterNot: {
        Location a = ops.Locate(cmd.operand1);
        Operands::Set(a, b, ~Operands::Get(a, b));
        break;
      }
      case FilterShl:
      case FilterShr:
      case FilterSar: {
        // Counts are taken modulo 32, the carry's count of y - 1 too (a count of 0 takes its
        // carry from a shift by 31), as a 32-bit processor does.
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t y = Operands::Get(ops.Locate(cmd.operand2), b);
        uint32_t count = y & 31;
        uint32_t carryCount = (y - 1) & 31;
        uint32_t res;
        uint32_t carry;
        if (cmd.opcode == FilterShl) {
          res = x << count;
          carry = (x << carryCount) >> 31;
        } else if (cmd.opcode == FilterShr) {
          res = x >> count;
          carry = (x >> carryCount) & 1;
        } else {
          res = static_cast<uint32_t>(static_cast<int32_t>(x) >> count);
          carry = (static_cast<uint32_t>(static_cast<int32_t>(x) >> carryCount)) & 1;
        }
        flags = ResultFlags(res) | carry;
        Operands::Set(a, b, res);
        break;
      }
      case FilterNeg: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t res = 0u - Operands::Get(a, b);
        // The carry is set for every nonzero result: neg 5 gives 0xFFFFFFFB with C and S.
        flags = res == 0 ? kFilterFlagZero : (kFilterFlagCarry | (res & kFilterFlagSign));
        Operands::Set(a, b, res);
        break;
      }
      case FilterPusha: {
        uint32_t sp = r[7];
        // Stores R0 at sp - 4 down to R7, the old stack pointer, at sp - 32, which is the order
        // Popa reads back.
        for (uint32_t i = 0; i < 8; ++i) StoreLe32(ops.Stack(sp - 4 * (i + 1)), r[i]);
        r[7] = sp - 32;
        break;
      }
      case FilterPopa: {
        uint32_t sp = r[7];
        // R7 is read first, from the lowest word, and gets its value from before Pusha; the loop
        // keeps using the local sp, so no separate +32 is needed.
        for (uint32_t i = 0; i < 8; ++i) r[7 - i] = LoadLe32(ops.Stack(sp + 4 * i));
        break;
      }
      case FilterPushf:
        r[7] -= 4;
        StoreLe32(ops.Stack(r[7]), flags);
        break;
      case FilterPopf:
        flags = LoadLe32(ops.Stack(r[7]));
        r[7] += 4;
        break;
      case FilterMovzx: {
        // The source is always one byte and the destination a full word; Movsx copies bit 7
        // upward, so 0x80 becomes 0xFFFFFF80.
        uint32_t y = Operands::Get(ops.Locate(cmd.operand2), true);
        Operands::Set(ops.Locate(cmd.operand1), false, y);
        break;
      }
      case FilterMovsx: {
        uint32_t y = Operands::Get(ops.Locate(cmd.operand2), true);
        Operands::Set(ops.Locate(cmd.operand1), false,
                      static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(y))));
        break;
      }
      case FilterXchg: {
        Location a = ops.Locate(cmd.operand1);
        Location c = ops.Locate(cmd.operand2);
        // Both locations are found before either write, so swapping a register with memory
        // addressed through that register uses the address from before the swap.
        uint32_t x = Operands::Get(a, b);
        Operands::Set(a, b, Operands::Get(c, b));
        Operands::Set(c, b, x);
        break;
      }
      case FilterMul: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        // Mul leaves the flags unchanged and keeps the low 32 bits of the product.
        Operands::Set(a, b, x * Operands::Get(ops.Locate(cmd.operand2), b));
        break;
      }
      case FilterDiv: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t y = Operands::Get(ops.Locate(cmd.operand2), b);
        // A zero divisor leaves the destination and the flags unchanged.
        if (y != 0) Operands::Set(a, b, x / y);
        break;
      }
      case FilterAdc: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t carryIn = flags & kFilterFlagCarry;
        uint32_t res = x + Operands::Get(ops.Locate(cmd.operand2), b) + carryIn;
        // With a carry in, res == x means 0xFFFFFFFF was added and the sum wrapped once, so the
        // carry is set then too.
        flags = res == 0 ? kFilterFlagZero
                         : (((res < x || (res == x && carryIn)) ? kFilterFlagCarry : 0) |
                            (res & kFilterFlagSign));
        Operands::Set(a, b, res);
        break;
      }
      case FilterSbb: {
        Location a = ops.Locate(cmd.operand1);
        uint32_t x = Operands::Get(a, b);
        uint32_t carryIn = flags & kFilterFlagCarry;
        uint32_t res = x - Operands::Get(ops.Locate(cmd.operand2), b) - carryIn;
        // Likewise, res == x with a borrow in means 0xFFFFFFFF was subtracted, which borrows.
        flags = res == 0 ? kFilterFlagZero
                         : (((res > x || (res == x && carryIn)) ? kFilterFlagCarry : 0) |
                            (res & kFilterFlagSign));
        Operands::Set(a, b, res);
        break;
      }
      case FilterStandard:
        ::RunStandardFilter(cmd.operand1.value, memory, registers);
        break;
      default:  // NOP, and opcodes above 40
        break;
    }
    // Commands that do not jump fall through here; only a taken jump, call or return reaches the
    // label below.
    ++ip;
    continue;

  jump:
    // Budget checks happen only here: a target past the commands ends the run successfully,
    // otherwise a spent budget fails it.
    if (target >= count) return true;
    // With a budget of 3, a lone jmp 0 runs three times: the budget falls to 2, 1 and 0, and the
    // third jump returns false.
    if (budget <= 0) return false;
    ip = target;
  }
  return true;
}
