#include "pack/FilterPrograms.h"

#include <utility>

#include "crypt/Crc32.h"
#include "pack/LzBitWriter.h"
#include "unpack/FilterMachine.h"
#include "unpack/FilterNumber.h"
#include "unpack/StandardFilters.h"

namespace {

// ---- a small assembler for filter byte code ----

struct Arg {
  enum Kind { None, Reg, Imm, Mem, MemBase, MemAbs } kind = None;
  uint32_t reg = 0;
  uint32_t value = 0;
};
Arg R(uint32_t i) { return {Arg::Reg, i, 0}; }
Arg I(uint32_t v) { return {Arg::Imm, 0, v}; }
Arg M(uint32_t i) { return {Arg::Mem, i, 0}; }
Arg M(uint32_t i, uint32_t base) { return {Arg::MemBase, i, base}; }
// [address] with no register: cheapest for addresses 0xFFFFFF00 and up, which wrap to the
// top 256 bytes of memory (the stack area, free while a program pushes nothing).
Arg A(uint32_t address) { return {Arg::MemAbs, 0, address}; }

constexpr int kNoTarget = -1;
constexpr int kFarTarget = -2;  // past the end of the program: ends the run

struct Line {
  uint32_t opcode;
  bool byteMode;
  Arg a, b;
  int target;  // jumps: command index, kFarTarget, or kNoTarget
};

bool HasByteBit(uint32_t op) {
  switch (op) {
    case FilterMov: case FilterCmp: case FilterAdd: case FilterSub: case FilterInc:
    case FilterDec: case FilterXor: case FilterAnd: case FilterOr: case FilterTest:
    case FilterNot: case FilterShl: case FilterShr: case FilterSar: case FilterNeg:
    case FilterXchg: case FilterMul: case FilterDiv: case FilterAdc: case FilterSbb:
      return true;
    default:
      return false;
  }
}

// Assembled byte code: the bits as written, and how many there are (the last byte is padded
// with zero bits).
struct Code {
  std::vector<uint8_t> bytes;
  size_t count = 0;
};

// The bit writer of the LZ blocks, counting what it writes.
class CodeWriter {
 public:
  CodeWriter() : bits(&code.bytes) {}
  void Put(uint32_t value, uint32_t count) {
    bits.Put(value, count);
    code.count += count;
  }
  void Number(uint32_t v) { PutFilterNumber(*this, v); }
  Code Finish() {
    bits.Flush();
    return code;
  }

 private:
  Code code;
  LzBitWriter bits;
};

void PutArg(CodeWriter& out, const Arg& a, bool byteMode) {
  switch (a.kind) {
    case Arg::Reg:
      out.Put(8 | a.reg, 4);
      break;
    case Arg::Imm:
      out.Put(0, 2);
      if (byteMode)
        out.Put(a.value & 0xFF, 8);
      else
        out.Number(a.value);
      break;
    case Arg::Mem:
      out.Put(2, 3);
      out.Put(a.reg, 3);
      break;
    case Arg::MemBase:
      out.Put(6, 4);
      out.Put(a.reg, 3);
      out.Number(a.value);
      break;
    case Arg::MemAbs:
      out.Put(7, 4);
      out.Number(a.value);
      break;
    default:
      break;
  }
}

// The immediate that makes a jump at `index` reach `target`: the short relative forms when
// they reach, else the absolute form; a far target jumps 127 commands ahead.
uint32_t JumpImmediate(int index, int target) {
  if (target == kFarTarget) return 135;
  int delta = target - index;
  if (delta >= 0 && delta <= 7) return static_cast<uint32_t>(delta);
  if (delta >= -8 && delta <= -1) return static_cast<uint32_t>(delta + 16);
  if (delta >= 8 && delta <= 127) return static_cast<uint32_t>(delta + 8);
  if (delta >= -128 && delta <= -9) return static_cast<uint32_t>(delta + 264);
  return static_cast<uint32_t>(target) + 256;
}

// Encodes the commands after the check byte and the static-data bit (no static data).
Code Assemble(const std::vector<Line>& lines) {
  CodeWriter out;
  out.Put(0, 8);  // check byte, set later
  out.Put(0, 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.opcode < 8)
      out.Put(l.opcode, 4);
    else
      out.Put(l.opcode + 24, 6);
    if (HasByteBit(l.opcode)) out.Put(l.byteMode ? 1 : 0, 1);
    if (l.target != kNoTarget) {
      PutArg(out, I(JumpImmediate(static_cast<int>(i), l.target)), false);
    } else {
      if (l.a.kind != Arg::None) PutArg(out, l.a, l.byteMode);
      if (l.b.kind != Arg::None) PutArg(out, l.b, l.byteMode);
    }
  }
  return out.Finish();
}

Line Op(uint32_t op, Arg a = {}, Arg b = {}) { return {op, false, a, b, kNoTarget}; }
Line OpB(uint32_t op, Arg a, Arg b = {}) { return {op, true, a, b, kNoTarget}; }
Line Jump(uint32_t op, int target) { return {op, false, {}, {}, target}; }

// ---- the programs ----

// x86 calls (and jumps): R1 walks the block from -1, R4 is the scan end (size - 4), R5 the
// file offset after the opcode, R2 the 32-bit operand.
std::vector<Line> X86Program(bool jumpsToo) {
  std::vector<Line> p;
  const int loop = 4;
  p.push_back(Op(FilterCmp, R(4), R(3)));       // 0: a size of 0x3C000 or more is skipped
  p.push_back(Jump(FilterJae, kFarTarget));     // 1
  p.push_back(Op(FilterSub, R(4), I(4)));       // 2
  p.push_back(Op(FilterDec, R(1)));             // 3
  p.push_back(Op(FilterInc, R(1)));             // 4: loop
  p.push_back(Op(FilterCmp, R(1), R(4)));       // 5: position - (size - 4), signed
  p.push_back(Jump(FilterJns, kFarTarget));     // 6
  p.push_back(OpB(FilterCmp, M(1), I(0xE8)));   // 7
  int found = jumpsToo ? 11 : 9;
  if (jumpsToo) {
    p.push_back(Jump(FilterJz, found));         // 8
    p.push_back(OpB(FilterCmp, M(1), I(0xE9))); // 9
  }
  p.push_back(Jump(FilterJnz, loop));
  const int negative = found + 10;
  const int next = found + 13;
  p.push_back(Op(FilterMov, R(2), M(1, 1)));    // found: the operand
  p.push_back(Op(FilterMov, R(5), R(1)));
  p.push_back(Op(FilterAdd, R(5), R(6)));
  p.push_back(Op(FilterInc, R(5)));             // offset of the byte after the opcode
  p.push_back(Op(FilterTest, R(2), R(2)));
  p.push_back(Jump(FilterJs, negative));
  p.push_back(OpB(FilterCmp, M(1, 4), I(0)));   // 0 <= operand < 0x1000000: high byte 0
  p.push_back(Jump(FilterJnz, next));
  p.push_back(Op(FilterSub, M(1, 1), R(5)));    // operand - offset
  p.push_back(Jump(FilterJmp, next));
  p.push_back(Op(FilterAdd, R(5), R(2)));       // negative: operand + offset >= 0?
  p.push_back(Jump(FilterJs, next));
  p.push_back(OpB(FilterInc, M(1, 4)));         // operand + 0x1000000
  p.push_back(Op(FilterAdd, R(1), I(4)));       // next
  p.push_back(Jump(FilterJmp, loop));
  return p;
}

// Delta: the result goes to [0x3C000 - size, 0x3C000), channel by channel. The variant picks
// registers and the order of independent commands, which changes the bits but not the
// transform; the packer searches the variants for one whose CRC can be forced.
struct DeltaVariant {
  uint32_t src, dest, prev;
  int outerOrder;  // where the prev reset goes among the channel set-up commands
  int innerOrder;  // order of store, source step and destination step
  bool counterInMemory;
};

std::vector<Line> DeltaProgram(const DeltaVariant& v, size_t* freeByteBitLine) {
  std::vector<Line> p;
  const uint32_t start = 4;  // R4: size, then the next channel's first destination
  p.push_back(Op(FilterSub, R(start), R(3)));
  p.push_back(Op(FilterNeg, R(start)));         // 0x3C000 - size
  p.push_back(Op(FilterMov, M(3, kFilterGlobalOutputAddress), R(start)));
  const int outer = 3;
  Line reset = OpB(FilterSub, R(v.prev), R(v.prev));  // only the low byte of prev is used
  std::vector<Line> setup = {Op(FilterMov, R(v.dest), R(start)), Op(FilterInc, R(start))};
  setup.insert(setup.begin() + v.outerOrder, reset);
  for (const Line& l : setup) {
    if (l.opcode == FilterSub) *freeByteBitLine = p.size();
    p.push_back(l);
  }
  const int inner = outer + 3;
  p.push_back(OpB(FilterSub, R(v.prev), M(v.src)));
  Line store = OpB(FilterMov, M(v.dest), R(v.prev));
  Line step = Op(FilterInc, R(v.src));
  Line advance = v.counterInMemory ? Op(FilterAdd, R(v.dest), R(0)) : Op(FilterAdd, R(v.dest), M(3));
  static const int kOrders[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}};
  const Line parts[3] = {store, step, advance};
  for (int k = 0; k < 3; ++k) p.push_back(parts[kOrders[v.innerOrder][k]]);
  p.push_back(Op(FilterCmp, R(v.dest), R(3)));
  p.push_back(Jump(FilterJb, inner));
  p.push_back(v.counterInMemory ? Op(FilterDec, M(3)) : Op(FilterDec, R(0)));  // channels left
  p.push_back(Jump(FilterJnz, outer));
  p.push_back(Op(FilterRet));
  return p;
}

// Commands with jumps to named places, resolved when the program is complete.
class ProgramBuilder {
 public:
  int NewLabel() {
    labels.push_back(kNoTarget);
    return static_cast<int>(labels.size()) - 1;
  }
  void Bind(int label) { labels[static_cast<size_t>(label)] = static_cast<int>(lines.size()); }
  void Add(const Line& line) { lines.push_back(line); }
  void JumpTo(uint32_t op, int label) {
    fixups.push_back({lines.size(), label});
    lines.push_back(Jump(op, kNoTarget));
  }
  void Leave(uint32_t op) { lines.push_back(Jump(op, kFarTarget)); }  // ends the run
  std::vector<Line> Lines() const {
    std::vector<Line> out = lines;
    for (const auto& f : fixups) out[f.first].target = labels[static_cast<size_t>(f.second)];
    return out;
  }

 private:
  std::vector<Line> lines;
  std::vector<int> labels;
  std::vector<std::pair<size_t, int>> fixups;
};

// RGB: R0 = width + 3, R1 = the first red (or blue) position, R4 = size; the result goes to
// [size, 2 * size). Pass 1 rebuilds each of the three channels from its prediction (the left
// byte, or the one of left, up and up-left nearest to left + up - up-left once a row above
// exists; squares stand in for the distances, same order); pass 2 adds green back to the
// other two bytes of each pixel. Uses every register and no stack: it leaves by a far jump.
std::vector<Line> RgbProgram() {
  const uint32_t g = 3;                 // the global area: 0 width + 3, 4 posR, 8 size,
                                        // 12 twice the size, 16 the channel's first byte
  const uint32_t src = 2;               // the next source byte (R2 starts at 0)
  const uint32_t dest = 1;              // the byte being rebuilt
  const uint32_t left = 5;              // the channel's previous byte, then the prediction
  const uint32_t upLeft = 6;            // address of the byte up and left
  const uint32_t a = 0, b = 4, c = 7;   // scratch
  ProgramBuilder p;
  p.Add(Op(FilterMov, M(g, kFilterGlobalOutputAddress), R(4)));
  p.Add(Op(FilterMov, M(g, 8), R(4)));
  p.Add(Op(FilterAdd, R(4), R(4)));
  p.Add(Op(FilterMov, M(g, 12), R(4)));
  const int channel = p.NewLabel(), inner = p.NewLabel(), notLeft = p.NewLabel(),
            store = p.NewLabel(), colour = p.NewLabel();
  p.Bind(channel);
  p.Add(Op(FilterMov, R(dest), M(g, 16)));  // the initial R4: size + channel
  p.Add(Op(FilterSub, R(left), R(left)));
  p.Bind(inner);
  p.Add(Op(FilterMov, R(upLeft), R(dest)));
  p.Add(Op(FilterSub, R(upLeft), M(g)));
  p.Add(Op(FilterCmp, R(upLeft), M(g, 8)));  // no row above: keep left
  p.JumpTo(FilterJs, store);
  p.Add(Op(FilterMovzx, R(a), M(upLeft, 3)));  // up
  p.Add(Op(FilterMovzx, R(b), M(upLeft)));
  p.Add(Op(FilterSub, R(a), R(b)));  // up - upLeft: distance of left
  p.Add(Op(FilterMov, R(c), R(left)));
  p.Add(Op(FilterSub, R(c), R(b)));  // left - upLeft: distance of up
  p.Add(Op(FilterMov, R(b), R(a)));
  p.Add(Op(FilterAdd, R(b), R(c)));  // distance of upLeft
  p.Add(Op(FilterMul, R(a), R(a)));
  p.Add(Op(FilterMul, R(b), R(b)));
  p.Add(Op(FilterMul, R(c), R(c)));
  p.Add(Op(FilterCmp, R(a), R(c)));
  p.JumpTo(FilterJa, notLeft);
  p.Add(Op(FilterCmp, R(a), R(b)));
  p.JumpTo(FilterJbe, store);
  p.Bind(notLeft);
  p.Add(Op(FilterCmp, R(c), R(b)));
  p.Add(Op(FilterMovzx, R(left), M(upLeft, 3)));
  p.JumpTo(FilterJbe, store);
  p.Add(Op(FilterMovzx, R(left), M(upLeft)));
  p.Bind(store);
  p.Add(OpB(FilterSub, R(left), M(src)));
  p.Add(OpB(FilterMov, M(dest), R(left)));
  p.Add(Op(FilterInc, R(src)));
  p.Add(Op(FilterAdd, R(dest), I(3)));
  p.Add(Op(FilterCmp, R(dest), M(g, 12)));
  p.JumpTo(FilterJb, inner);
  p.Add(Op(FilterInc, M(g, 16)));
  p.Add(Op(FilterCmp, R(src), M(g, 8)));
  p.JumpTo(FilterJb, channel);
  const uint32_t stop = 4;  // 2 * size - 2
  p.Add(Op(FilterMov, R(dest), M(g, 4)));
  p.Add(Op(FilterAdd, R(dest), M(g, 8)));
  p.Add(Op(FilterMov, R(stop), M(g, 12)));
  p.Add(Op(FilterSub, R(stop), I(2)));
  p.Bind(colour);
  p.Add(Op(FilterCmp, R(dest), R(stop)));
  p.Leave(FilterJae);
  p.Add(OpB(FilterMov, R(a), M(dest, 1)));  // green
  p.Add(OpB(FilterAdd, M(dest), R(a)));
  p.Add(OpB(FilterAdd, M(dest, 2), R(a)));
  p.Add(Op(FilterAdd, R(dest), I(3)));
  p.JumpTo(FilterJmp, colour);
  return p.Lines();
}

// Audio: R0 = channels, R4 = size; the result goes to [size, 2 * size). Per channel, each
// sample is the prediction (the previous sample plus three weighted differences) minus the
// source byte; the weights move by one every 32 samples towards the difference whose sign
// change would have given the smallest sum of errors. The channel's state lies in the top 68
// bytes of memory, cleared when the channel starts: a sample counter, four records of a
// difference and its weight (the first pair stays 0 and stands for the plain error), and the
// eight error sums in the order the weights are chosen from. No stack: it leaves by a far jump.
std::vector<Line> AudioProgram() {
  const uint32_t kSize = 0xFFFFFFA0, kEnd = 0xFFFFFFA4, kChannels = 0xFFFFFFA8,
                 kChannelStart = 0xFFFFFFAC;  // above the data, wrapped to the top
  const uint32_t kCounter = 0xFFFFFFBC;       // the state: counter, records, sums
  const uint32_t kD1 = 0xFFFFFFC8, kD2 = 0xFFFFFFD0, kD3 = 0xFFFFFFD8;
  const uint32_t kRecords = 0xFFFFFFE0 - 0xFFFFFFC0;  // records lie 32 bytes below the sums
  const uint32_t src = 2, dest = 1, prev = 5, error = 6, sum = 0, at = 3, t = 4, v = 7;
  ProgramBuilder p;
  p.Add(Op(FilterMov, M(3, kFilterGlobalOutputAddress), R(4)));
  p.Add(Op(FilterMov, A(kChannels), R(0)));
  p.Add(Op(FilterMov, A(kSize), R(4)));
  p.Add(Op(FilterMov, A(kChannelStart), R(4)));
  p.Add(Op(FilterAdd, R(4), R(4)));
  p.Add(Op(FilterMov, A(kEnd), R(4)));
  const int channel = p.NewLabel(), clear = p.NewLabel(), sample = p.NewLabel(),
            weights = p.NewLabel(), adapted = p.NewLabel(), search = p.NewLabel(),
            notLess = p.NewLabel(), increase = p.NewLabel();
  p.Bind(channel);
  p.Add(Op(FilterMov, R(at), I(kCounter)));
  p.Bind(clear);
  p.Add(Op(FilterMov, M(at), I(0)));
  p.Add(Op(FilterInc, R(at)));
  p.JumpTo(FilterJnz, clear);
  p.Add(Op(FilterSub, R(prev), R(prev)));
  p.Add(Op(FilterMov, R(dest), A(kChannelStart)));
  p.Bind(sample);
  p.Add(Op(FilterMovsx, R(error), M(src)));
  p.Add(Op(FilterShl, R(error), I(3)));  // the error the sums see: source byte * 8
  p.Add(Op(FilterMov, R(sum), R(prev)));
  p.Add(Op(FilterShl, R(sum), I(3)));
  p.Add(Op(FilterMov, R(at), I(0xFFFFFFE0)));
  p.Bind(weights);  // per record: sum += weight * d; the two sums += |error -+ d|
  p.Add(Op(FilterMov, R(v), M(at, 0u - kRecords)));
  p.Add(Op(FilterMov, R(t), M(at, 4u - kRecords)));
  p.Add(Op(FilterMul, R(t), R(v)));
  p.Add(Op(FilterAdd, R(sum), R(t)));
  for (uint32_t half = 0; half < 2; ++half) {
    p.Add(Op(FilterMov, R(t), R(error)));
    p.Add(Op(half == 0 ? FilterSub : FilterAdd, R(t), R(v)));
    const int positive = p.NewLabel();
    p.Add(Op(FilterTest, R(t), R(t)));
    p.JumpTo(FilterJns, positive);
    p.Add(Op(FilterNeg, R(t)));
    p.Bind(positive);
    p.Add(Op(FilterAdd, half == 0 ? M(at) : M(at, 4), R(t)));
  }
  p.Add(Op(FilterAdd, R(at), I(8)));
  p.JumpTo(FilterJnz, weights);
  p.Add(Op(FilterShr, R(sum), I(3)));
  p.Add(OpB(FilterSub, R(sum), M(src)));
  p.Add(OpB(FilterMov, M(dest), R(sum)));
  p.Add(Op(FilterMovzx, R(t), M(dest)));
  p.Add(Op(FilterMov, R(v), R(t)));
  p.Add(Op(FilterSub, R(v), R(prev)));
  p.Add(Op(FilterShl, R(v), I(24)));
  p.Add(Op(FilterSar, R(v), I(24)));  // the step, as a signed byte
  p.Add(Op(FilterMov, R(prev), R(t)));
  p.Add(Op(FilterXchg, R(v), A(kD1)));  // d3 = d2, d2 = step - d1, d1 = step
  p.Add(Op(FilterNeg, R(v)));
  p.Add(Op(FilterAdd, R(v), A(kD1)));
  p.Add(Op(FilterXchg, R(v), A(kD2)));
  p.Add(Op(FilterMov, A(kD3), R(v)));
  p.Add(Op(FilterInc, R(src)));
  p.Add(Op(FilterTest, A(kCounter), I(31)));
  p.JumpTo(FilterJnz, adapted);
  // Every 32 samples: the smallest sum (the first of equals), all sums cleared.
  const uint32_t best = sum, bestAt = t;
  p.Add(Op(FilterMov, R(best), I(0xFFFFFFFF)));
  p.Add(Op(FilterMov, R(at), I(0xFFFFFFE0)));
  p.Bind(search);
  p.Add(Op(FilterCmp, M(at), R(best)));
  p.JumpTo(FilterJae, notLess);
  p.Add(Op(FilterMov, R(best), M(at)));
  p.Add(Op(FilterMov, R(bestAt), R(at)));
  p.Bind(notLess);
  p.Add(Op(FilterMov, M(at), I(0)));
  p.Add(Op(FilterAdd, R(at), I(4)));
  p.JumpTo(FilterJnz, search);
  // The first sum of a pair lowers its record's weight down to -17, the second raises it
  // up to 16 (the first record's weight meets a difference of 0 and changes nothing).
  p.Add(Op(FilterTest, R(bestAt), I(4)));
  p.JumpTo(FilterJnz, increase);
  p.Add(Op(FilterCmp, M(bestAt, 4u - kRecords), I(0xFFFFFFEF)));
  p.JumpTo(FilterJz, adapted);
  p.Add(Op(FilterDec, M(bestAt, 4u - kRecords)));
  p.JumpTo(FilterJmp, adapted);
  p.Bind(increase);
  p.Add(Op(FilterCmp, M(bestAt, 0u - kRecords), I(16)));
  p.JumpTo(FilterJz, adapted);
  p.Add(Op(FilterInc, M(bestAt, 0u - kRecords)));
  p.Bind(adapted);
  p.Add(Op(FilterInc, A(kCounter)));
  p.Add(Op(FilterAdd, R(dest), A(kChannels)));
  p.Add(Op(FilterCmp, R(dest), A(kEnd)));
  p.JumpTo(FilterJb, sample);
  p.Add(Op(FilterInc, A(kChannelStart)));
  p.Add(Op(FilterCmp, R(src), A(kSize)));
  p.JumpTo(FilterJb, channel);
  p.Leave(FilterJmp);
  return p.Lines();
}

// Pads the assembled code to the length of the standard program `kind`, whose CRC-32 it is
// then given; every bit after the code is free, plus `extra`.
bool Finish(const Code& code, uint32_t kind, std::vector<size_t> extra, std::vector<uint8_t>& out) {
  const StandardFilterSignature* signature = StandardFilterOf(kind);
  if (signature == nullptr || code.count > signature->length * 8) return false;
  const size_t length = signature->length;
  out = code.bytes;
  out.resize(length, 0);
  for (size_t bit = code.count; bit < length * 8; ++bit) extra.push_back(bit);
  return ForceFilterCrc(out, extra, signature->crc);
}

std::vector<uint8_t> BuildX86(bool jumpsToo) {
  std::vector<uint8_t> out;
  if (!Finish(Assemble(X86Program(jumpsToo)), jumpsToo ? StandardE8E9 : StandardE8, {}, out))
    out.clear();
  return out;
}

// Bit position of the byte-mode bit of command `line` (its opcode is 4 bits).
size_t ByteBitPosition(const std::vector<Line>& lines, size_t line) {
  std::vector<Line> head(lines.begin(), lines.begin() + static_cast<long>(line));
  return Assemble(head).count + 4;
}

std::vector<uint8_t> BuildDelta() {
  const uint32_t srcChoices[] = {1, 2};
  const uint32_t regChoices[] = {1, 2, 5, 6, 7};
  std::vector<uint8_t> out;
  for (bool counterInMemory : {false, true})
    for (int innerOrder = 0; innerOrder < 3; ++innerOrder)
      for (int outerOrder = 0; outerOrder < 3; ++outerOrder)
        for (uint32_t src : srcChoices)
          for (uint32_t dest : regChoices)
            for (uint32_t prev : regChoices) {
              // R7 must stay at the stack top for the final RET: no pointer there.
              if (dest == src || dest == 7 || prev == src || prev == dest) continue;
              DeltaVariant v{src, dest, prev, outerOrder, innerOrder, counterInMemory};
              size_t resetLine = 0;
              std::vector<Line> lines = DeltaProgram(v, &resetLine);
              std::vector<size_t> extra;
              if (prev != 7) extra.push_back(ByteBitPosition(lines, resetLine));
              if (Finish(Assemble(lines), StandardDelta, extra, out)) return out;
            }
  out.clear();
  return out;
}

std::vector<uint8_t> BuildRgb() {
  std::vector<uint8_t> out;
  if (!Finish(Assemble(RgbProgram()), StandardRgb, {}, out)) out.clear();
  return out;
}

std::vector<uint8_t> BuildAudio() {
  std::vector<uint8_t> out;
  if (!Finish(Assemble(AudioProgram()), StandardAudio, {}, out)) out.clear();
  return out;
}

}  // namespace

bool ForceFilterCrc(std::vector<uint8_t>& code, const std::vector<size_t>& freeBits, uint32_t crc) {
  if (code.empty()) return false;
  auto flip = [&code](size_t bit) {
    uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    code[bit / 8] ^= mask;
    code[0] ^= mask;  // the check byte follows every other byte
  };
  for (size_t bit : freeBits) {
    if (bit < 8 || bit / 8 >= code.size()) return false;
    if (code[bit / 8] & (0x80 >> (bit % 8))) flip(bit);
  }
  uint8_t check = 0;
  for (size_t i = 1; i < code.size(); ++i) check ^= code[i];
  code[0] = check;

  // The CRC of a fixed length is affine in the bits: column j is the change flipping free
  // bit j makes. Solve columns * x = crc ^ Crc32(base) over GF(2).
  const uint32_t base = Crc32(code.data(), code.size());
  const size_t n = freeBits.size();
  std::vector<uint32_t> columns(n);
  for (size_t j = 0; j < n; ++j) {
    flip(freeBits[j]);
    columns[j] = Crc32(code.data(), code.size()) ^ base;
    flip(freeBits[j]);
  }
  // Rows: 32 equations, each a bit mask over the unknowns plus the right-hand side.
  std::vector<std::vector<bool>> rows(32, std::vector<bool>(n + 1));
  const uint32_t want = crc ^ base;
  for (size_t r = 0; r < 32; ++r) {
    for (size_t j = 0; j < n; ++j) rows[r][j] = (columns[j] >> r) & 1;
    rows[r][n] = (want >> r) & 1;
  }
  std::vector<size_t> pivotColumn;
  size_t rank = 0;
  for (size_t col = 0; col < n && rank < 32; ++col) {
    size_t pivot = rank;
    while (pivot < 32 && !rows[pivot][col]) ++pivot;
    if (pivot == 32) continue;
    std::swap(rows[pivot], rows[rank]);
    for (size_t r = 0; r < 32; ++r)
      if (r != rank && rows[r][col])
        for (size_t k = col; k <= n; ++k) rows[r][k] = rows[r][k] != rows[rank][k];
    pivotColumn.push_back(col);
    ++rank;
  }
  for (size_t r = rank; r < 32; ++r)
    if (rows[r][n]) return false;  // inconsistent
  for (size_t r = 0; r < rank; ++r)
    if (rows[r][n]) flip(freeBits[pivotColumn[r]]);
  return Crc32(code.data(), code.size()) == crc;
}

const std::vector<uint8_t>& PackerFilterProgram(uint32_t kind) {
  static const std::vector<uint8_t> e8 = BuildX86(false);
  static const std::vector<uint8_t> e8e9 = BuildX86(true);
  static const std::vector<uint8_t> delta = BuildDelta();
  static const std::vector<uint8_t> rgb = BuildRgb();
  static const std::vector<uint8_t> audio = BuildAudio();
  static const std::vector<uint8_t> none;
  switch (kind) {
    case StandardE8: return e8;
    case StandardE8E9: return e8e9;
    case StandardDelta: return delta;
    case StandardRgb: return rgb;
    case StandardAudio: return audio;
    default: return none;
  }
}
