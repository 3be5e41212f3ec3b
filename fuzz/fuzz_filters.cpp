// Fuzzes filter program preparation and execution: arbitrary byte code or a built-in filter
// with arbitrary registers, over arbitrary memory contents, with a small instruction budget.
//
// Input: mode byte (bit 0: built-in filter, bits 1-3: its kind), R0-R6 (7 x 4 bytes, little-
// endian), code length (2 bytes), code, then memory contents loaded at address 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "unpack/FilterMachine.h"

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

FilterMachine* Machine() {
  static FilterMachine* machine = [] {
    FilterMachine* m = new FilterMachine;
    if (!m->EnsureMemory()) std::abort();
    m->SetInstructionBudget(200000);
    return m;
  }();
  return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 1 + 7 * 4 + 2;
  if (size < kHeader) return 0;
  FilterMachine& machine = *Machine();
  const uint8_t mode = data[0];
  FilterProgram program;
  for (int i = 0; i < 7; ++i) program.initRegisters[i] = Read32(data + 1 + 4 * i);
  size_t codeLength = data[29] | (data[30] << 8);
  const uint8_t* rest = data + kHeader;
  size_t restSize = size - kHeader;
  if (codeLength > restSize) codeLength = restSize;

  if (mode & 1) {
    program.commands = std::make_shared<FilterCommands>(2);
    (*program.commands)[0].opcode = FilterStandard;
    (*program.commands)[0].operand1.value = (mode >> 1) & 7;
  } else {
    machine.SetStandardFiltersEnabled((mode & 2) == 0);
    machine.PrepareProgram(rest, codeLength, program);
  }
  // Block length and use count from the registers, as a record would give them.
  InitFilterGlobals(program, program.initRegisters[4], program.initRegisters[5]);
  if (mode & 0x80) program.globalData.resize(program.globalData.size() + (mode & 0x70) * 64, 0xA5);
  SetFilterWrittenSize(program, (static_cast<uint64_t>(mode) << 32) | program.initRegisters[6]);

  machine.LoadMemory(0, rest + codeLength, restSize - codeLength);
  for (int run = 0; run < 2; ++run) {  // a second run sees written immediates and the RET patch
    machine.ExecuteFilter(program);
    if (program.outputAddress + program.outputSize >= kFilterMemorySize) std::abort();
    // The output is read whole, as the decoder writes it out.
    volatile uint8_t sink = 0;
    const uint8_t* out = machine.Memory() + program.outputAddress;
    for (uint32_t i = 0; i < program.outputSize; i += 4096) sink = sink + out[i];
    if (program.outputSize > 0) sink = sink + out[program.outputSize - 1];
  }
  return 0;
}
