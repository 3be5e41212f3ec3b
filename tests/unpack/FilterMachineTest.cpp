/*
 * Checks the filter machine one command at a time. A table of small programs built with the test
 * assembler runs on a fresh machine, and each is judged by the registers, flags, memory and output
 * placement left afterwards. Separate tests cover the number and jump-target encodings, the
 * instruction budget, the checksum, the parsing limit and memory loading. Runs go through RunCode
 * or repeat its order: EnsureMemory, optional LoadMemory, PrepareProgram, register overrides,
 * InitFilterGlobals, then ExecuteFilter. Prepared command lists are shared through shared
 * pointers, so changes a run makes to them carry into later runs of the same slot.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/unpack/FilterAssembler.h"
#include "unpack/BitReader.h"
#include "unpack/FilterMachine.h"
#include "unpack/FilterNumber.h"

using namespace filtertest;

namespace {

// Flag bits as Flags() reports them; expected flags are ORs of these, e.g. C | S after comparing 1
// with 2.
constexpr uint32_t C = kFilterFlagCarry;
constexpr uint32_t Z = kFilterFlagZero;
constexpr uint32_t S = kFilterFlagSign;

using Bytes = std::vector<uint8_t>;
using RegList = std::vector<std::pair<uint32_t, uint32_t>>;
using MemList = std::vector<std::pair<uint32_t, Bytes>>;

// One table row. memoryBefore is loaded, the program runs with the listed register overrides, and
// then only the listed registers and memory bytes are compared, plus the flags and output
// placement when they are not -1.
struct MachineCase {
  const char* name;
  std::function<void(Assembler&)> program;
  RegList initRegisters;
  MemList memoryBefore;
  RegList expectRegisters;
  int64_t expectFlags;  // -1: not checked
  MemList expectMemory;
  // Handed to the Assembler constructor; the machine places it at 0x3C040, as
  // StaticDataFollowsGlobalData checks.
  Bytes staticData = {};
  std::pair<int64_t, int64_t> expectOutput{-1, -1};
};

// The program is kept because the output placement is read from it after the run.
struct RunResult {
  bool completed = false;
  FilterProgram program;
};

// Prepares `code`, loads the fixed global fields (block length 0x100) and runs it.
RunResult RunCode(FilterMachine& machine, const Bytes& code, const RegList& regs = {}) {
  RunResult result;
  machine.PrepareProgram(code.data(), code.size(), result.program);
  for (const auto& r : regs) result.program.initRegisters[r.first] = r.second;
  // Block length 0x100: unless a program moves the output, the run reports address 0 and size
  // 0x100, as BadChecksumGivesLoneReturn expects.
  InitFilterGlobals(result.program, 0x100, 0);
  result.completed = machine.ExecuteFilter(result.program);
  return result;
}

// Rows pin down several rules. Byte mode changes only the low byte but takes its flags from the
// full 32-bit result: 0x1FF + 1 stores 0x100 and sets no flags. Shift counts wrap modulo 32: SHL
// of 0x80000001 by 33 gives 2 with carry. Memory addresses wrap at 0x40000: 0x3FFFF plus 3 writes
// address 2. A POP with R7 at 0x40000 reads address 0.
const MachineCase kCases[] = {
    {"AddByteModeStoresLowByteFlagsFrom32Bits",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x1FF)); a.EmitB(ADD, R(0), I(1)); },
     {}, {}, {{0, 0x100}}, 0, {}},
    {"AddByteModeInMemory",
     [](Assembler& a) { a.EmitB(ADD, MA(0x10), I(1)); },
     {}, {{0x10, {0xFF, 0x77}}}, {}, 0, {{0x10, {0x00, 0x77}}}},
    {"AddToZeroSetsZeroOnly",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(1)); },
     {}, {}, {{0, 0}}, Z, {}},
    {"AddCarry",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(2)); },
     {}, {}, {{0, 1}}, C, {}},
    {"CmpBelowSetsCarryAndSign",
     [](Assembler& a) { a.Emit(MOV, R(0), I(1)); a.Emit(CMP, R(0), I(2)); },
     {}, {}, {{0, 1}}, C | S, {}},
    {"SubEqualIsZero",
     [](Assembler& a) { a.Emit(MOV, R(0), I(7)); a.Emit(SUB, R(0), I(7)); },
     {}, {}, {{0, 0}}, Z, {}},
    {"IncClearsCarry",
     [](Assembler& a) {
       // ADD leaves the carry set; the INC after it must clear it, so only S remains for
       // 0x80000000.
       a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(2));
       a.Emit(MOV, R(0), I(0x7FFFFFFF)); a.Emit(INC, R(0));
     },
     {}, {}, {{0, 0x80000000}}, S, {}},
    {"IncToZero",
     [](Assembler& a) { a.Emit(MOV, R(1), I(0xFFFFFFFF)); a.Emit(INC, R(1)); },
     {}, {}, {{1, 0}}, Z, {}},
    {"DecBelowZero",
     [](Assembler& a) { a.Emit(MOV, R(1), I(0)); a.Emit(DEC, R(1)); },
     {}, {}, {{1, 0xFFFFFFFF}}, S, {}},
    {"IncByteModeKeepsUpperBytes",
     [](Assembler& a) { a.Emit(MOV, R(2), I(0x12FF)); a.EmitB(INC, R(2)); },
     {}, {}, {{2, 0x1200}}, 0, {}},
    {"XorSelfIsZero",
     [](Assembler& a) { a.Emit(MOV, R(0), I(5)); a.Emit(XOR, R(0), R(0)); },
     {}, {}, {{0, 0}}, Z, {}},
    {"AndOr",
     [](Assembler& a) {
       // Only the OR's flags are checked: 0x80000001 sets S.
       a.Emit(MOV, R(0), I(0xF0F0)); a.Emit(AND, R(0), I(0xFF00));
       a.Emit(MOV, R(1), I(0x80000000)); a.Emit(OR, R(1), I(1));
     },
     {}, {}, {{0, 0xF000}, {1, 0x80000001}}, S, {}},
    {"TestStoresNothing",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0xF0)); a.Emit(TEST, R(0), I(0x0F)); },
     {}, {}, {{0, 0xF0}}, Z, {}},
    {"NotByteMode",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x1234)); a.EmitB(NOT, R(0)); },
     {}, {}, {{0, 0x12CB}}, -1, {}},
    {"ShlCountZeroTakesCarryFromShiftBy31",
     [](Assembler& a) { a.Emit(MOV, R(0), I(1)); a.Emit(SHL, R(0), I(0)); },
     {}, {}, {{0, 1}}, C, {}},
    {"ShlCountIsModulo32",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x80000001)); a.Emit(SHL, R(0), I(33)); },
     {}, {}, {{0, 2}}, C, {}},
    {"ShlByteModeFlagsFrom32Bits",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x80)); a.EmitB(SHL, R(0), I(1)); },
     {}, {}, {{0, 0}}, 0, {}},
    {"ShrCountZeroTakesCarryFromShiftBy31",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x80000000)); a.Emit(SHR, R(0), I(0)); },
     {}, {}, {{0, 0x80000000}}, S | C, {}},
    {"ShrCarryIsLastBitOut",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x18)); a.Emit(SHR, R(0), I(4)); },
     {}, {}, {{0, 1}}, C, {}},
    {"SarKeepsSign",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0x80000000)); a.Emit(SAR, R(0), I(4)); },
     {}, {}, {{0, 0xF8000000}}, S, {}},
    {"NegNonZeroSetsCarry",
     [](Assembler& a) { a.Emit(MOV, R(0), I(1)); a.Emit(NEG, R(0)); },
     {}, {}, {{0, 0xFFFFFFFF}}, C | S, {}},
    {"NegZero",
     [](Assembler& a) { a.Emit(MOV, R(0), I(0)); a.Emit(NEG, R(0)); },
     {}, {}, {{0, 0}}, Z, {}},
    {"AdcEqualResultWithCarryIn",
     [](Assembler& a) {
       // 0xFFFFFFFF + 2 sets the carry that ADC adds in: 5 + 0xFFFFFFFF + 1 wraps back to 5 with a
       // carry out.
       a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(2));  // C set
       a.Emit(MOV, R(1), I(5)); a.Emit(ADC, R(1), I(0xFFFFFFFF));
     },
     {}, {}, {{1, 5}}, C, {}},
    {"AdcAddsCarry",
     [](Assembler& a) {
       // With the carry in, 5 + 1 + 1 gives 7 and no carry out.
       a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(2));
       a.Emit(MOV, R(1), I(5)); a.Emit(ADC, R(1), I(1));
     },
     {}, {}, {{1, 7}}, 0, {}},
    {"SbbEqualResultWithCarryIn",
     [](Assembler& a) {
       // 5 − 0xFFFFFFFF − 1 wraps to 5 and borrows, so C is set.
       a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(2));
       a.Emit(MOV, R(1), I(5)); a.Emit(SBB, R(1), I(0xFFFFFFFF));
     },
     {}, {}, {{1, 5}}, C, {}},
    {"SbbBorrow",
     [](Assembler& a) {
       // 5 − 5 − 1 borrows to 0xFFFFFFFF, setting C and S.
       a.Emit(MOV, R(0), I(0xFFFFFFFF)); a.Emit(ADD, R(0), I(2));
       a.Emit(MOV, R(1), I(5)); a.Emit(SBB, R(1), I(5));
     },
     {}, {}, {{1, 0xFFFFFFFF}}, C | S, {}},
    {"MulDivAndDivByZero",
     [](Assembler& a) {
       // 7 × 6 = 42 and 43 / 5 = 8, while a division by zero leaves R2 at 9; the flags are
       // expected to stay 0 throughout.
       a.Emit(MOV, R(0), I(7)); a.Emit(MUL, R(0), I(6));
       a.Emit(MOV, R(1), I(43)); a.Emit(DIV, R(1), I(5));
       a.Emit(MOV, R(2), I(9)); a.Emit(DIV, R(2), I(0));
     },
     {}, {}, {{0, 42}, {1, 8}, {2, 9}}, 0, {}},
    {"MovzxMovsx",
     [](Assembler& a) { a.Emit(MOVZX, R(0), MA(0x20)); a.Emit(MOVSX, R(1), MA(0x20)); },
     {}, {{0x20, {0x80, 0x11}}}, {{0, 0x80}, {1, 0xFFFFFF80}}, -1, {}},
    {"Xchg",
     [](Assembler& a) { a.Emit(MOV, R(0), I(1)); a.Emit(MOV, R(1), I(2)); a.Emit(XCHG, R(0), R(1)); },
     {}, {}, {{0, 2}, {1, 1}}, -1, {}},
    {"PushaPopaRestoreAllRegisters",
     [](Assembler& a) {
       // With R7 at 0x40000, PUSHA stores R0 at 0x3FFFC down to R7's pre-push value at 0x3FFE0, as
       // the expected memory shows; POPA must restore every overwritten register.
       a.Emit(PUSHA);
       for (uint32_t i = 0; i < 7; ++i) a.Emit(MOV, R(i), I(0xEE));
       a.Emit(POPA);
     },
     {{0, 0x11}, {1, 0x22}, {2, 0x33}, {3, 0x44}, {4, 0x55}, {5, 0x66}, {6, 0x77}}, {},
     {{0, 0x11}, {1, 0x22}, {2, 0x33}, {3, 0x44}, {4, 0x55}, {5, 0x66}, {6, 0x77}, {7, 0x40000}},
     -1,
     {{0x3FFE0, {0x00, 0x00, 0x04, 0x00, 0x77, 0, 0, 0, 0x66, 0, 0, 0, 0x55, 0, 0, 0,
                 0x44, 0, 0, 0, 0x33, 0, 0, 0, 0x22, 0, 0, 0, 0x11, 0, 0, 0}}}},
    {"PushPopAndFlags",
     [](Assembler& a) {
       a.Emit(MOV, R(0), I(0xABCD)); a.Emit(PUSH, R(0)); a.Emit(POP, R(1));
       // CMP 0xABCD with 0xABCE sets C and S, and the XOR after it would set Z. The final C | S
       // therefore shows that POPF restored the pushed flags.
       a.Emit(CMP, R(0), I(0xABCE)); a.Emit(PUSHF); a.Emit(XOR, R(2), R(2)); a.Emit(POPF);
     },
     {}, {}, {{1, 0xABCD}, {7, 0x40000}}, C | S, {}},
    {"PopAtStackTopReadsAddressZero",
     [](Assembler& a) { a.Emit(POP, R(0)); },
     {}, {{0, {0x78, 0x56, 0x34, 0x12}}}, {{0, 0x12345678}, {7, 0x40004}}, -1, {}},
    {"CallAndReturn",
     [](Assembler& a) {
       // CALL pushes return index 1 (seen at 0x3FFFC). RET goes back to 1, and the jump to 1000,
       // past the last command, ends the run with R7 at 0x40000 again.
       a.Jump(CALL, 3);             // 0
       a.Emit(MOV, R(1), I(2));     // 1
       a.Jump(JMP, 1000);           // 2: past the end
       a.Emit(MOV, R(0), I(1));     // 3
       a.Emit(RET);                 // 4
     },
     {}, {}, {{0, 1}, {1, 2}, {7, 0x40000}}, -1, {{0x3FFFC, {1, 0, 0, 0}}}},
    {"CallReadsItsTargetBeforeThePush",
     [](Assembler& a) {
       // The target comes from [R7] before the push: 0x40000 wraps to address 0, which holds 3, so
       // R2 gets set. Reading after the push would fetch the pushed 1 and set R1 instead.
       a.Emit(CALL, M(7));          // 0: [R7] is address 0 before the push
       a.Emit(MOV, R(1), I(1));     // 1: where the pushed return index would lead
       a.Jump(JMP, 1000);           // 2
       a.Emit(MOV, R(2), I(1));     // 3
       a.Jump(JMP, 1000);           // 4
     },
     {}, {{0, {3, 0, 0, 0}}}, {{1, 0}, {2, 1}, {7, 0x3FFFC}}, -1, {{0x3FFFC, {1, 0, 0, 0}}}},
    {"MemoryOperandAddressWraps",
     [](Assembler& a) { a.Emit(MOV, R(1), I(0x3FFFF)); a.EmitB(MOV, M(1, 3), I(0x5A)); },
     {}, {}, {}, -1, {{0, {0, 0, 0x5A}}}},
    {"WordAtLastAddressUsesSpareBytes",
     [](Assembler& a) {
       // A word at 0x3FFFE runs into the spare bytes rather than wrapping, so address 0 keeps
       // 0xAA, 0xBB and the read returns the whole word.
       a.Emit(MOV, R(1), I(0x3FFFE)); a.Emit(MOV, M(1), I(0x11223344)); a.Emit(MOV, R(2), M(1));
     },
     {}, {{0, {0xAA, 0xBB}}}, {{2, 0x11223344}}, -1,
     {{0x3FFFE, {0x44, 0x33, 0x22, 0x11}}, {0, {0xAA, 0xBB}}}},
    {"StaticDataFollowsGlobalData",
     [](Assembler& a) { a.Emit(MOVZX, R(0), MA(0x3C041)); },
     {}, {}, {{0, 0x22}}, -1, {{0x3C040, {0x11, 0x22, 0x33}}}, {0x11, 0x22, 0x33}},
    {"FixedGlobalFieldsOnEntry",
     [](Assembler& a) { a.Emit(MOV, R(0), MA(0x3C01C)); a.Emit(MOV, R(1), MA(0x3C008)); },
     {{2, 0xCAFE}}, {}, {{0, 0x100}, {1, 0xCAFE}}, -1, {}, {}, {0, 0x100}},
    {"OutputPlacementFromGlobalFields",
     [](Assembler& a) { a.Emit(MOV, MA(0x3C020), I(0x100)); a.Emit(MOV, MA(0x3C01C), I(0x40020)); },
     {}, {}, {}, -1, {}, {}, {0x100, 0x20}},
    {"OutputThatDoesNotFitIsEmpty",
     [](Assembler& a) { a.Emit(MOV, MA(0x3C020), I(0x3FF00)); a.Emit(MOV, MA(0x3C01C), I(0x100)); },
     {}, {}, {}, -1, {}, {}, {0, 0}},
    {"RegistersOnEntry",
     [](Assembler& a) { a.Emit(NOP); },
     {}, {}, {{3, 0}, {7, 0x40000}}, 0, {}},
};

class FilterMachineCases : public ::testing::TestWithParam<MachineCase> {};

TEST_P(FilterMachineCases, Runs) {
  const MachineCase& tc = GetParam();
  // Static data must come at construction, since the Assembler writes it right after the checksum
  // byte.
  Assembler a(tc.staticData);
  tc.program(a);
  // Finish pads to a whole byte and sets the checksum that PrepareProgram checks.
  Bytes code = a.Finish();

  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  for (const auto& m : tc.memoryBefore) machine.LoadMemory(m.first, m.second.data(), m.second.size());
  RunResult run = RunCode(machine, code, tc.initRegisters);
  EXPECT_TRUE(run.completed);
  for (const auto& r : tc.expectRegisters)
    EXPECT_EQ(machine.Registers()[r.first], r.second) << "R" << r.first;
  if (tc.expectFlags >= 0) {
    EXPECT_EQ(machine.Flags(), static_cast<uint32_t>(tc.expectFlags));
  }
  for (const auto& m : tc.expectMemory)
    for (size_t i = 0; i < m.second.size(); ++i)
      EXPECT_EQ(machine.Memory()[m.first + i], m.second[i]) << "address " << m.first + i;
  if (tc.expectOutput.first >= 0) {
    EXPECT_EQ(run.program.outputAddress, tc.expectOutput.first);
    EXPECT_EQ(run.program.outputSize, tc.expectOutput.second);
  }
}

// Tests are named after each row's name, so names must stay unique, valid identifiers.
INSTANTIATE_TEST_SUITE_P(Table, FilterMachineCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MachineCase>& info) {
                           return std::string(info.param.name);
                         });

// 0x7C is 0x02 ^ 0x01 ^ 0x7F. The 18 bits of header and MOV are even, so Finish adds no MOV, and
// one 6-bit NOP completes the third byte.
TEST(FilterMachine, HandAssembledBytesDecodeAndRun) {
  // checksum, then: no static data, MOV R0,#5, NOP (padding to a whole byte), as bits:
  // 0 | 0000 0 1000 00 000101 | 111111
  const Bytes code = {0x7C, 0x02, 0x01, 0x7F};
  Assembler a;
  a.Emit(MOV, R(0), I(5));
  EXPECT_EQ(a.Finish(), code);

  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  RunResult run = RunCode(machine, code);
  // Three commands: the MOV, the padding NOP and the RET that preparation appends.
  ASSERT_EQ(run.program.commands->size(), 3u);
  const FilterCommand& mov = (*run.program.commands)[0];
  EXPECT_EQ(mov.opcode, FilterMov);
  EXPECT_EQ(mov.operand1.kind, OperandRegister);
  EXPECT_EQ(mov.operand2.kind, OperandImmediate);
  EXPECT_EQ(mov.operand2.value, 5u);
  EXPECT_EQ((*run.program.commands)[2].opcode, FilterRet);
  EXPECT_EQ(machine.Registers()[0], 5u);
}

// Each case is checked both ways: the reader returns the value after consuming exactly `bits`
// bits, and the writer's shortest form gives the same bit count and bytes.
TEST(FilterMachine, ReadFilterNumberForms) {
  struct NumberCase {
    Bytes bytes;
    uint32_t value;
    int64_t bits;
  } cases[] = {
      {{0x14}, 5, 6},
      {{0x4D, 0x00}, 0x34, 10},
      {{0x43, 0xF8}, 0xFFFFFFFE, 14},
      {{0x84, 0x8D, 0x00}, 0x1234, 18},
      {{0xC4, 0x8D, 0x15, 0x9E, 0x00}, 0x12345678, 34},
  };
  for (const NumberCase& nc : cases) {
    BitReader reader;
    ASSERT_TRUE(reader.Valid());
    reader.Load(nc.bytes.data(), nc.bytes.size());
    int64_t before = reader.BitsLeft();
    EXPECT_EQ(ReadFilterNumber(reader), nc.value);
    EXPECT_EQ(before - reader.BitsLeft(), nc.bits);
    BitWriter w;
    PutFilterNumber(w, nc.value);
    EXPECT_EQ(static_cast<int64_t>(w.bitCount), nc.bits);
    EXPECT_EQ(w.bytes, nc.bytes) << nc.value;
  }
}

// From the table, with the jump at index 200: raw 0–7 add raw, and 8–15 land 16 − raw back (8 →
// 192). Raw 16–135 add raw − 8 (16 → 208), and 136–255 land 264 − raw back (136 → 72). Raw 256 and
// above are absolute once 256 is taken off (300 → 44).
TEST(FilterMachine, RelativeJumpTargets) {
  // Raw immediate -> absolute index, for a jump at command index 200.
  struct JumpCase {
    uint32_t raw;
    uint32_t target;
  } cases[] = {{0, 200}, {7, 207}, {8, 192}, {15, 199}, {16, 208}, {135, 327}, {136, 72},
               {255, 191}, {256, 0}, {300, 44}, {0xFFFFFF00u, 0xFFFFFE00u}};
  for (const JumpCase& jc : cases) {
    Assembler a;
    // 200 NOPs put the jump at index 200, the base of the relative forms.
    for (int i = 0; i < 200; ++i) a.Emit(NOP);
    a.JumpRaw(JMP, jc.raw);
    Bytes code = a.Finish();
    FilterMachine machine;
    FilterProgram program;
    // Only preparation runs, so no memory is needed.
    machine.PrepareProgram(code.data(), code.size(), program);
    ASSERT_GT(program.commands->size(), 200u);
    EXPECT_EQ((*program.commands)[200].operand1.value, jc.target) << "raw " << jc.raw;
  }
}

// Jump to command `target` as the first command, with a budget of 1.
Bytes JumpProgram(uint32_t target) {
  Assembler a;
  a.Jump(JMP, target);
  a.Emit(MOV, R(0), I(1));
  return a.Finish();
}

// A jump to the index equal to the command count ends the run as completed even with the budget
// spent. A jump inside the list with no budget left fails.
TEST(FilterMachine, JumpToCommandCountEndsRunEvenWithSpentBudget) {
  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  machine.SetInstructionBudget(1);
  // Find the target equal to the prepared command count (padding may add commands).
  uint32_t target = 2;
  // The count depends on Finish's padding and the appended RET, so targets 2 to 15 are probed.
  for (; target < 16; ++target) {
    Bytes code = JumpProgram(target);
    FilterProgram probe;
    machine.PrepareProgram(code.data(), code.size(), probe);
    if (probe.commands->size() == target) break;
  }
  ASSERT_LT(target, 16u);
  RunResult atCount = RunCode(machine, JumpProgram(target));
  EXPECT_TRUE(atCount.completed);
  // R0 stays 0: the MOV after the jump never ran.
  EXPECT_EQ(machine.Registers()[0], 0u);
  EXPECT_EQ((*atCount.program.commands)[0].opcode, FilterJmp);

  // One below the count is a real jump, and the budget of 1 is spent by then.
  RunResult inside = RunCode(machine, JumpProgram(target - 1));
  EXPECT_FALSE(inside.completed);
}

// A run that exhausts the budget fails and has the slot's first command replaced by RET, so later
// programs sharing that list return at once and succeed.
TEST(FilterMachine, SpentBudgetPatchesTheSlotsFirstCommand) {
  Assembler a;
  a.Emit(INC, R(0));
  a.Jump(JMP, 0);
  Bytes code = a.Finish();

  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  machine.SetInstructionBudget(10);
  FilterProgram slot;
  machine.PrepareProgram(code.data(), code.size(), slot);

  // Sharing the slot's list makes the patch from this run visible through slot.commands.
  FilterProgram first;
  first.commands = slot.commands;
  InitFilterGlobals(first, 0x100, 0);
  EXPECT_FALSE(machine.ExecuteFilter(first));
  // INC, JMP five times: the fifth jump finds the budget at 0.
  EXPECT_EQ(machine.Registers()[0], 5u);
  EXPECT_EQ((*slot.commands)[0].opcode, FilterRet);
  // After the failed run the output stays at address 0 with the block length 0x100.
  EXPECT_EQ(first.outputAddress, 0u);
  EXPECT_EQ(first.outputSize, 0x100u);

  FilterProgram later;
  later.commands = slot.commands;
  later.initRegisters[0] = 100;
  InitFilterGlobals(later, 0x80, 1);
  EXPECT_TRUE(machine.ExecuteFilter(later));
  // R0 keeps its initial 100 because the patched RET ends the run before INC.
  EXPECT_EQ(machine.Registers()[0], 100u);
  EXPECT_EQ(later.outputSize, 0x80u);
}

// XCHG with an immediate swaps the register with the operand stored in the shared list. The first
// run leaves 5 there, so the second run, starting from R0 = 7, gets 5 and stores 7.
TEST(FilterMachine, ImmediateWritesPersistInTheSlot) {
  Assembler a;
  a.Emit(XCHG, R(0), I(100));
  Bytes code = a.Finish();

  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  FilterProgram slot;
  machine.PrepareProgram(code.data(), code.size(), slot);
  FilterProgram run;
  run.commands = slot.commands;
  InitFilterGlobals(run, 0, 0);
  run.initRegisters[0] = 5;
  EXPECT_TRUE(machine.ExecuteFilter(run));
  EXPECT_EQ(machine.Registers()[0], 100u);
  run.initRegisters[0] = 7;
  EXPECT_TRUE(machine.ExecuteFilter(run));
  EXPECT_EQ(machine.Registers()[0], 5u);
  EXPECT_EQ((*slot.commands)[0].operand2.value, 7u);
}

// The MOV at index 3 runs on both paths, so R3 shows that each run reaches the end; R2 is 1 only
// when the jump falls through.
TEST(FilterMachine, ConditionalJumps) {
  // CMP x, y sets flags; the jump skips MOV R2,#1 when taken.
  struct JumpCase {
    uint32_t op;
    uint32_t x, y;
    bool taken;
  } cases[] = {
      {JZ, 3, 3, true},    {JZ, 3, 4, false},  {JNZ, 3, 4, true},  {JNZ, 3, 3, false},
      {JS, 3, 4, true},    {JS, 4, 3, false},  {JNS, 4, 3, true},  {JNS, 3, 4, false},
      {JB, 3, 4, true},    {JB, 4, 3, false},  {JBE, 3, 3, true},  {JBE, 3, 4, true},
      {JBE, 4, 3, false},  {JA, 4, 3, true},   {JA, 3, 3, false},  {JAE, 3, 3, true},
      {JAE, 4, 3, true},   {JAE, 3, 4, false},
      // Z excludes C and S: an equal compare after a borrow has neither.
      {JB, 0x80000000, 0x80000000, false},
  };
  for (const JumpCase& jc : cases) {
    Assembler a;
    a.Emit(CMP, R(0), R(1));   // 0
    a.Jump(jc.op, 3);          // 1
    a.Emit(MOV, R(2), I(1));   // 2
    a.Emit(MOV, R(3), I(1));   // 3
    Bytes code = a.Finish();
    FilterMachine machine;
    ASSERT_TRUE(machine.EnsureMemory());
    RunResult run = RunCode(machine, code, {{0, jc.x}, {1, jc.y}, {3, 0}});
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(machine.Registers()[2], jc.taken ? 0u : 1u) << "op " << jc.op << " " << jc.x << "," << jc.y;
    EXPECT_EQ(machine.Registers()[3], 1u);
  }
}

// One flipped checksum bit makes preparation drop the code for a lone RET. The MOV that would move
// the output never runs, so the output stays at 0 with size 0x100.
TEST(FilterMachine, BadChecksumGivesLoneReturn) {
  Assembler a;
  a.Emit(MOV, MA(0x3C020), I(0x10));
  Bytes code = a.Finish();
  code[0] ^= 1;
  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  RunResult run = RunCode(machine, code);
  ASSERT_EQ(run.program.commands->size(), 1u);
  EXPECT_EQ((*run.program.commands)[0].opcode, FilterRet);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(run.program.outputAddress, 0u);
  EXPECT_EQ(run.program.outputSize, 0x100u);
}

TEST(FilterMachine, ParsingStopsAtTheCopiedCode) {
  // A long program: 40,000 bytes of NOP padding after a MOV; only the first 32,768 bytes
  // are parsed, so the command list holds the MOV, the NOPs of that part, and RET.
  Assembler a;
  a.Emit(MOV, R(0), I(9));
  Bytes code = a.Finish();
  const size_t head = code.size();
  const size_t headCommands = a.Commands();
  code.resize(40000, 0xFF);  // 0xFF bytes decode as NOPs
  // The checksum covers all 40,000 bytes, though parsing stops at 32,768.
  uint8_t x = 0;
  for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
  code[0] = x;
  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  RunResult run = RunCode(machine, code);
  EXPECT_TRUE(run.completed);
  EXPECT_EQ(machine.Registers()[0], 9u);
  size_t bits = (32768 - head) * 8;  // NOP bits inside the parsed part
  // Rounded up because a partial NOP at the cut still becomes a command, plus one for the appended
  // RET; e.g. 20 leftover bits count as 4.
  EXPECT_EQ(run.program.commands->size(), headCommands + (bits + 5) / 6 + 1);
}

TEST(FilterMachine, LoadMemoryIsCutAndOverlapSafe) {
  FilterMachine machine;
  ASSERT_TRUE(machine.EnsureMemory());
  uint8_t* mem = machine.Memory();
  for (uint32_t i = 0; i < 64; ++i) mem[0x100 + i] = static_cast<uint8_t>(i);
  // A chained filter's output moves down to address 0 over itself.
  machine.LoadMemory(0xF0, mem + 0x100, 64);
  // The overlapping copy must read like memmove: 0–63 end up at 0xF0.
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(mem[0xF0 + i], i);
  // Cut at the end of memory: the spare bytes are not written.
  mem[0x40000] = 0xEE;
  Bytes data(16, 0x5A);
  // Of 16 bytes at 0x3FFF8 only the 8 up to 0x3FFFF are written.
  machine.LoadMemory(0x3FFF8, data.data(), data.size());
  EXPECT_EQ(mem[0x3FFFF], 0x5A);
  EXPECT_EQ(mem[0x40000], 0xEE);
}

// Without EnsureMemory, ExecuteFilter fails both with no commands and with a prepared program,
// leaving outputSize at 0.
TEST(FilterMachine, ExecuteWithoutMemoryOrCommandsFails) {
  FilterMachine machine;
  FilterProgram program;
  EXPECT_FALSE(machine.ExecuteFilter(program));
  Assembler a;
  a.Emit(NOP);
  Bytes code = a.Finish();
  machine.PrepareProgram(code.data(), code.size(), program);
  EXPECT_FALSE(machine.ExecuteFilter(program));  // no memory yet
  EXPECT_EQ(program.outputSize, 0u);
}

}  // namespace
