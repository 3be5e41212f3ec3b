// The filter machine: a small 32-bit register machine that runs the filter programs attached
// to ranges of unpacked data. Programs arrive as byte code; PrepareProgram decodes them once
// per filter slot into commands, and recognises the seven standard programs by length and
// CRC-32 so that they run as native routines (FilterBuiltins.cpp) instead of being interpreted.
//
// Typical use by the LZ decoder:
//   machine.EnsureMemory();                                    // at the first filter record
//   machine.PrepareProgram(code, codeLength, slot.program);    // new slot only
//   pending.program.commands = slot.program.commands;          // shares the prepared commands
//   InitFilterGlobals(pending.program, blockLength, useCount); // after initRegisters are set
//   ...
//   machine.LoadMemory(0, window + blockStart, blockLength);   // range complete in the window
//   SetFilterWrittenSize(pending.program, writtenSize);
//   machine.ExecuteFilter(pending.program);
//   output = machine.Memory() + pending.program.outputAddress, pending.program.outputSize bytes
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "unpack/StandardFilters.h"

class BitReader;

// Memory layout. Addresses are taken modulo kFilterMemorySize; the spare bytes after it keep a
// 32-bit access at the last address inside the allocation.
constexpr uint32_t kFilterMemorySize = 0x40000;
constexpr uint32_t kFilterMemoryMask = 0x3FFFF;
constexpr uint32_t kFilterMemorySpare = 4;
constexpr uint32_t kFilterGlobalAddress = 0x3C000;  // global area: fixed fields, extra, static
constexpr uint32_t kFilterGlobalSize = 0x2000;
constexpr uint32_t kFilterFixedGlobalSize = 0x40;   // fixed fields before the extra global data
constexpr uint32_t kFilterStackTop = 0x40000;       // initial R7
// Offsets of the fixed fields in the global area (32-bit little-endian).
constexpr uint32_t kFilterGlobalBlockLength = 0x1C;    // in: block length; out: output size
constexpr uint32_t kFilterGlobalOutputAddress = 0x20;  // in: 0; out: output address
constexpr uint32_t kFilterGlobalWrittenLow = 0x24;     // bytes written so far for the entry
constexpr uint32_t kFilterGlobalWrittenHigh = 0x28;
constexpr uint32_t kFilterGlobalUseCount = 0x2C;
// Program code beyond this many bytes is not parsed.
constexpr uint32_t kFilterCodeCapacity = 0x8000;
constexpr uint32_t kFilterDefaultBudget = 25000000;

enum FilterOpcode : uint32_t {
  FilterMov = 0, FilterCmp, FilterAdd, FilterSub, FilterJz, FilterJnz, FilterInc, FilterDec,
  FilterJmp, FilterXor, FilterAnd, FilterOr, FilterTest, FilterJs, FilterJns, FilterJb,
  FilterJbe, FilterJa, FilterJae, FilterPush, FilterPop, FilterCall, FilterRet, FilterNot,
  FilterShl, FilterShr, FilterSar, FilterNeg, FilterPusha, FilterPopa, FilterPushf, FilterPopf,
  FilterMovzx, FilterMovsx, FilterXchg, FilterMul, FilterDiv, FilterAdc, FilterSbb, FilterNop,
  FilterStandard = 40,  // run the built-in filter operand1.value
};

enum FilterOperandKind : uint32_t {
  OperandRegister = 0,
  OperandImmediate = 1,
  OperandMemory = 2,
  OperandNone = 3,
};

// Register number of a memory operand [base] that has no address register (reads as 0).
constexpr uint32_t kFilterNoRegister = 8;

// Flag bits of the flags word.
constexpr uint32_t kFilterFlagCarry = 0x1;
constexpr uint32_t kFilterFlagZero = 0x2;
constexpr uint32_t kFilterFlagSign = 0x80000000u;

struct FilterOperand {
  uint32_t kind = OperandNone;
  // Register: its number. Immediate: the value (runs may write it; the change persists in the
  // slot). Memory: the address register, or kFilterNoRegister. Opcode 40: the filter kind.
  uint32_t value = 0;
  uint32_t base = 0;  // memory: displacement added to the register
};

struct FilterCommand {
  uint32_t opcode = FilterRet;
  bool byteMode = false;
  FilterOperand operand1;
  FilterOperand operand2;
};

using FilterCommands = std::vector<FilterCommand>;

// One program: the slot's prepared commands (shared by every record of the slot, changed by
// runs through writable immediates and the RET patch), and the per-record data.
struct FilterProgram {
  std::shared_ptr<FilterCommands> commands;
  std::vector<uint8_t> staticData;
  std::vector<uint8_t> globalData;
  uint32_t initRegisters[7] = {};
  // Set by ExecuteFilter: where the output lies in the machine's memory.
  uint32_t outputAddress = 0;
  uint32_t outputSize = 0;
};

// Builds the record's global data (at least 64 bytes; longer data keeps its extra bytes):
// initRegisters[0..6] at 0x00-0x18, blockLength at 0x1C, 0 at 0x20, useCount at 0x2C, zeros at
// 0x24-0x2B and 0x30-0x3F.
void InitFilterGlobals(FilterProgram& program, uint32_t blockLength, uint32_t useCount);

// Before a run: R6 = low 32 bits of `writtenSize`, and when the global data is not empty
// its fields 0x24 / 0x28 = low / high 32 bits of it.
void SetFilterWrittenSize(FilterProgram& program, uint64_t writtenSize);

class FilterMachine {
 public:
  FilterMachine();
  ~FilterMachine();
  FilterMachine(const FilterMachine&) = delete;
  FilterMachine& operator=(const FilterMachine&) = delete;

  // Allocates the memory (kFilterMemorySize + kFilterMemorySpare bytes, zeroed) unless it
  // exists; false when it cannot be allocated. It is kept, not cleared, until destruction.
  bool EnsureMemory();
  bool HasMemory() const { return memory != nullptr; }
  uint8_t* Memory() { return memory; }
  const uint8_t* Memory() const { return memory; }

  // Decodes byte code into program.commands (a new list) and program.staticData. A program
  // whose checksum byte does not match becomes a lone RET; a standard program becomes one
  // opcode-40 command followed by RET. Needs no memory. Code past kFilterCodeCapacity bytes is
  // not parsed.
  void PrepareProgram(const uint8_t* code, size_t length, FilterProgram& program);

  // Copies `size` bytes to `address` (taken modulo the memory size), cut at the end of the
  // memory. The source may overlap the memory (a chained filter's output moves to address 0).
  void LoadMemory(uint32_t address, const uint8_t* data, size_t size);

  // Runs a prepared program: registers from initRegisters (R7 = 0x40000), global data then
  // static data to 0x3C000, commands from 0 within the instruction budget. Sets
  // program.outputAddress and program.outputSize from the output fields (both 0 when they do
  // not fit in memory). Returns false when the budget ran out (the first command is then
  // patched to RET) or when there is no memory or no commands (output 0, 0).
  bool ExecuteFilter(FilterProgram& program);

  // Tests and fuzzing: the instruction budget of a run (default kFilterDefaultBudget), and
  // whether PrepareProgram recognises the standard programs (default true).
  void SetInstructionBudget(uint32_t budget) { instructionBudget = budget; }
  void SetStandardFiltersEnabled(bool enabled) { standardFiltersEnabled = enabled; }
  // Registers and flags as the last run left them.
  const uint32_t* Registers() const { return registers; }
  uint32_t Flags() const { return flags; }

 private:
  bool Run(FilterCommands& commands);  // FilterInterpreter.cpp

  uint8_t* memory = nullptr;
  // R0-R7, then a constant 0 read by memory operands without an address register.
  uint32_t registers[9] = {};
  uint32_t flags = 0;
  uint32_t instructionBudget = kFilterDefaultBudget;
  bool standardFiltersEnabled = true;
};
