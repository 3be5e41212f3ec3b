/*
 * Turns filter byte code into a command list and runs it on a flat byte memory. PrepareProgram
 * checks the checksum byte, then either marks a standard program or decodes static data and
 * commands through DecodeOperand, ending the list with a RET. The list sits behind a shared_ptr so
 * a slot's records share it. ExecuteFilter does nothing until EnsureMemory has succeeded; it
 * copies global then static data in, runs, and reads the output range back.
 */
#include "unpack/FilterMachine.h"

#include <cstring>
#include <new>

#include "platform/Endian.h"
#include "unpack/BitReader.h"
#include "unpack/FilterBuiltins.h"
#include "unpack/FilterNumber.h"

namespace {

// Traits of each opcode: bits 0-1 operand count, then the flags below.
constexpr uint8_t kTraitByteMode = 0x04;
constexpr uint8_t kTraitJump = 0x08;
constexpr uint8_t kTraitCallReturn = 0x10;

const uint8_t kCommandTraits[40] = {
    0x06, 0x46, 0x46, 0x46, 0x29, 0x29, 0x45, 0x45, 0x09, 0x46,  // MOV..XOR
    0x46, 0x46, 0x46, 0x29, 0x29, 0x29, 0x29, 0x29, 0x29, 0x01,  // AND..PUSH
    0x01, 0x11, 0x10, 0x05, 0x46, 0x46, 0x46, 0x45, 0x00, 0x00,  // POP..POPA
    0x20, 0x40, 0x02, 0x02, 0x06, 0x06, 0x06, 0x66, 0x66, 0x00,  // PUSHF..NOP
};

// The top bits of 16 peeked bits choose the form: 1 is a register (3 bits); 00 is an immediate (8
// bits in byte mode, else a filter number); 010 is [register]; 0110 is [register + number]; 0111
// is [number] with kFilterNoRegister. The skip counts consume exactly the prefix and the
// fixed-width fields.
FilterOperand DecodeOperand(BitReader& input, bool byteMode) {
  FilterOperand op;
  uint32_t v = input.Peek16();
  if (v & 0x8000) {
    op.kind = OperandRegister;
    op.value = (v >> 12) & 7;
    input.Skip(4);
  } else if ((v & 0xC000) == 0) {
    op.kind = OperandImmediate;
    if (byteMode) {
      op.value = (v >> 6) & 0xFF;
      input.Skip(10);
    } else {
      input.Skip(2);
      op.value = ReadFilterNumber(input);
    }
  } else {
    op.kind = OperandMemory;
    if ((v & 0x2000) == 0) {
      op.value = (v >> 10) & 7;
      input.Skip(6);
    } else if ((v & 0x1000) == 0) {
      op.value = (v >> 9) & 7;
      input.Skip(7);
      op.base = ReadFilterNumber(input);
    } else {
      op.value = kFilterNoRegister;
      input.Skip(4);
      op.base = ReadFilterNumber(input);
    }
  }
  return op;
}

}  // namespace

void InitFilterGlobals(FilterProgram& program, uint32_t blockLength, uint32_t useCount) {
  if (program.globalData.size() < kFilterFixedGlobalSize)
    program.globalData.resize(kFilterFixedGlobalSize);
  uint8_t* g = program.globalData.data();
  std::memset(g, 0, kFilterFixedGlobalSize);
  for (int i = 0; i < 7; ++i) StoreLe32(g + 4 * i, program.initRegisters[i]);
  StoreLe32(g + kFilterGlobalBlockLength, blockLength);
  StoreLe32(g + kFilterGlobalUseCount, useCount);
}

void SetFilterWrittenSize(FilterProgram& program, uint64_t writtenSize) {
  program.initRegisters[6] = static_cast<uint32_t>(writtenSize);
  // The fields are written only when the data reaches 0x2C bytes, as it does after
  // InitFilterGlobals; otherwise only R6 changes.
  if (program.globalData.size() >= kFilterGlobalWrittenHigh + 4) {
    StoreLe32(program.globalData.data() + kFilterGlobalWrittenLow,
            static_cast<uint32_t>(writtenSize));
    StoreLe32(program.globalData.data() + kFilterGlobalWrittenHigh,
            static_cast<uint32_t>(writtenSize >> 32));
  }
}

FilterMachine::FilterMachine() = default;

FilterMachine::~FilterMachine() { delete[] memory; }

bool FilterMachine::EnsureMemory() {
  if (memory != nullptr) return true;
  memory = new (std::nothrow) uint8_t[kFilterMemorySize + kFilterMemorySpare];
  if (memory == nullptr) return false;
  std::memset(memory, 0, kFilterMemorySize + kFilterMemorySpare);
  return true;
}

void FilterMachine::PrepareProgram(const uint8_t* code, size_t length, FilterProgram& program) {
  auto commands = std::make_shared<FilterCommands>();
  program.staticData.clear();

  uint8_t checksum = 0;
  // Example: code {0x05, 0x01, 0x04} gives 0x01 ^ 0x04 = 0x05, which matches the first byte.
  for (size_t i = 1; i < length; ++i) checksum ^= code[i];

  BitReader input;
  // Empty code, a checksum mismatch or an invalid reader leave only the closing RET, with the
  // static data cleared.
  if (length > 0 && checksum == code[0] && input.Valid()) {
    uint32_t kind = standardFiltersEnabled ? FindStandardFilter(code, length) : StandardNone;
    if (kind != StandardNone) {
      FilterCommand standard;
      standard.opcode = FilterStandard;
      standard.operand1.value = kind;
      commands->push_back(standard);
    } else {
      // Parsing never reads past the copied code (the reader's zero bytes follow it).
      const int32_t end = input.Load(code, length);
      input.Skip(8);
      // A set flag bit means static data follows: a filter number plus one bytes, cut short at the
      // end of the code. A number of 0xFFFFFFFF wraps the count to 0.
      if (input.ReadBits(1) != 0) {
        uint32_t count = ReadFilterNumber(input) + 1;  // 32-bit, as the format counts
        for (uint32_t i = 0; i < count && input.inputPos < end; ++i)
          program.staticData.push_back(static_cast<uint8_t>(input.ReadBits(8)));
      }
      while (input.inputPos < end) {
        FilterCommand cmd;
        uint32_t v = input.Peek16();
        // Opcodes 0-7 take 4 bits. The others take 6 bits, where v >> 10 is 32 to 63, so they
        // become 8 to 39, always inside kCommandTraits.
        if ((v & 0x8000) == 0) {
          cmd.opcode = v >> 12;
          input.Skip(4);
        } else {
          cmd.opcode = (v >> 10) - 24;
          input.Skip(6);
        }
        uint8_t traits = kCommandTraits[cmd.opcode];
        cmd.byteMode = (traits & kTraitByteMode) != 0 && input.ReadBits(1) != 0;
        uint32_t operands = traits & 3;
        if (operands >= 1) cmd.operand1 = DecodeOperand(input, cmd.byteMode);
        if (operands == 2) cmd.operand2 = DecodeOperand(input, cmd.byteMode);
        // An immediate jump or call target becomes an absolute command index. 256 and up is
        // absolute after subtracting 256. Lower values are offsets (8-15 to -8..-1, 16-135 to
        // 8..127, 136-255 to -128..-9), added to this command's index, which is commands->size()
        // because it is not yet pushed. Example: at index 20, 10 gives 14; 300 gives 44.
        if (operands == 1 && cmd.operand1.kind == OperandImmediate &&
            (traits & (kTraitJump | kTraitCallReturn)) != 0) {
          uint32_t target = cmd.operand1.value;
          if (target >= 256) {
            target -= 256;
          } else {
            if (target >= 136)
              target -= 264;
            else if (target >= 16)
              target -= 8;
            else if (target >= 8)
              target -= 16;
            target += static_cast<uint32_t>(commands->size());
          }
          cmd.operand1.value = target;
        }
        commands->push_back(cmd);
      }
    }
  }
  // The default command is a RET, so the list is never empty.
  commands->push_back(FilterCommand());  // the closing RET
  program.commands = std::move(commands);
}

void FilterMachine::LoadMemory(uint32_t address, const uint8_t* data, size_t size) {
  if (memory == nullptr || data == nullptr) return;
  // Example: address 0x3FFF0 with 0x40 bytes copies only 0x10. dest == data means the bytes are
  // already in place.
  address &= kFilterMemoryMask;
  uint8_t* dest = memory + address;
  if (dest == data) return;
  size_t room = kFilterMemorySize - address;
  if (size > room) size = room;
  std::memmove(dest, data, size);
}

bool FilterMachine::ExecuteFilter(FilterProgram& program) {
  program.outputAddress = 0;
  program.outputSize = 0;
  if (memory == nullptr || !program.commands || program.commands->empty()) return false;

  for (int i = 0; i < 7; ++i) registers[i] = program.initRegisters[i];
  registers[7] = kFilterStackTop;
  registers[8] = 0;
  flags = 0;

  size_t globalSize = program.globalData.size();
  // Global data takes at most 0x2000 bytes and static data only the space left after it, so
  // together they never pass 0x3E000.
  if (globalSize > kFilterGlobalSize) globalSize = kFilterGlobalSize;
  if (globalSize > 0) std::memcpy(memory + kFilterGlobalAddress, program.globalData.data(), globalSize);
  size_t staticSize = program.staticData.size();
  if (staticSize > kFilterGlobalSize - globalSize) staticSize = kFilterGlobalSize - globalSize;
  if (staticSize > 0)
    std::memcpy(memory + kFilterGlobalAddress + globalSize, program.staticData.data(), staticSize);

  FilterCommands& commands = *program.commands;
  bool completed = Run(commands);
  if (!completed) commands[0] = FilterCommand();  // every later run of the slot returns at once

  // The program leaves its output address at 0x20 and its size at 0x1C. Both are masked to 18
  // bits, so their sum cannot overflow.
  uint32_t address = LoadLe32(memory + kFilterGlobalAddress + kFilterGlobalOutputAddress) & kFilterMemoryMask;
  uint32_t size = LoadLe32(memory + kFilterGlobalAddress + kFilterGlobalBlockLength) & kFilterMemoryMask;
  // A range ending at or past 0x40000 is dropped; for example, 0x3FF00 + 0x100 gives 0, 0.
  if (address + size >= kFilterMemorySize) address = size = 0;
  program.outputAddress = address;
  program.outputSize = size;
  return completed;
}
