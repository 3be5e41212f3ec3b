// Fuzzes filter program preparation and execution: arbitrary byte code or a built-in filter
// with arbitrary registers, over arbitrary memory contents, with a small instruction budget.
//
// Input: mode byte (bit 0: built-in filter, bits 1-3: its kind), R0-R6 (7 x 4 bytes, little-
// endian), code length (2 bytes), code, then memory contents loaded at address 0.
//
// For the built-in kinds the packer has programs for (E8, E8E9, delta), the packer's program is
// also interpreted on the same block, and its output must equal the built-in routine's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/FilterPrograms.h"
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

// Runs the packer's program for `kind` natively and interpreted on `block` and compares.
void CheckPackerProgram(uint32_t kind, const uint8_t* block, size_t size, uint32_t r0, uint32_t r6) {
  static FilterMachine* native = [] {
    FilterMachine* m = new FilterMachine;
    if (!m->EnsureMemory()) std::abort();
    return m;
  }();
  static FilterMachine* interpreter = [] {
    FilterMachine* m = new FilterMachine;
    if (!m->EnsureMemory()) std::abort();
    m->SetStandardFiltersEnabled(false);
    return m;
  }();
  const std::vector<uint8_t>& code = PackerFilterProgram(kind);
  if (code.empty()) std::abort();
  if (kind == StandardDelta) {  // the delta program's domain: 1 <= channels <= size < 0x1E000
    if (size == 0 || size >= 0x1E000) return;
    r0 = r0 % size + 1;
  }
  const uint8_t* outputs[2];
  uint32_t sizes[2];
  FilterMachine* machines[2] = {native, interpreter};
  for (int m = 0; m < 2; ++m) {
    FilterProgram program;
    machines[m]->PrepareProgram(code.data(), code.size(), program);
    program.initRegisters[0] = r0;
    program.initRegisters[3] = kFilterGlobalAddress;
    program.initRegisters[4] = static_cast<uint32_t>(size);
    InitFilterGlobals(program, static_cast<uint32_t>(size), 0);
    SetFilterWrittenSize(program, r6);
    machines[m]->LoadMemory(0, block, size);
    if (!machines[m]->ExecuteFilter(program)) std::abort();
    outputs[m] = machines[m]->Memory() + program.outputAddress;
    sizes[m] = program.outputSize;
  }
  if (sizes[0] != sizes[1] || std::memcmp(outputs[0], outputs[1], sizes[0]) != 0) std::abort();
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
    uint32_t kind = (mode >> 1) & 7;
    if (kind == StandardE8 || kind == StandardE8E9 || kind == StandardDelta)
      CheckPackerProgram(kind, rest + codeLength, restSize - codeLength, program.initRegisters[0],
                         program.initRegisters[6]);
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
