// The decoder's side of filters: reading filter records into slots and the pending queue, and
// writing the window out with the filters applied to their ranges.
#include <cstring>

#include "run/ErrorReport.h"
#include "unpack/FilterNumber.h"
#include "unpack/LzDecoder.h"

namespace {

constexpr uint32_t kMaxRecordNumber = 0x10000;  // program and extra global data sizes stay below

}  // namespace

// Reads a flag byte, then the body length, which is the flags' length field plus one. A result of
// 7 reads one more byte and adds 7, and 8 reads a 16-bit length. For example, a field of 2 gives a
// 3-byte body, and a field of 6 followed by the byte 10 gives 17.
bool LzDecoder::ReadFilterRecordFromBits() {
  uint32_t flags = input.ReadBits(8);
  uint32_t length = (flags & kRecordLengthBits) + 1;
  if (length == 7) {
    length = input.ReadBits(8) + 7;
  } else if (length == 8) {
    // Unlike the 8-bit form, the 16-bit length has no offset, so the body can be empty or up to
    // 65535 bytes long.
    length = input.ReadBits(16);
  }
  // The one body buffer is reused by every record, whether it comes from the bits or from PPM.
  recordBody.resize(length);
  for (uint32_t i = 0; i < length; ++i) {
    // A failed refill before the last byte still lets that byte be read.
    if (input.inputPos >= input.inputEnd - 1 && !input.RefillInput() && i + 1 < length) {
      return false;
    }
    recordBody[i] = static_cast<uint8_t>(input.ReadBits(8));
  }
  return ParseFilterRecord(flags, recordBody.data(), length);
}

// The record layout is the same as in the bit form, but each byte comes from the PPM decoder, and
// any negative result ends the record with false. The 16-bit length arrives high byte first.
bool LzDecoder::ReadFilterRecordFromPpm() {
  int32_t flags = ppm.DecodeByte();
  if (flags < 0) return false;
  uint32_t length = (static_cast<uint32_t>(flags) & kRecordLengthBits) + 1;
  if (length == 7) {
    int32_t b = ppm.DecodeByte();
    if (b < 0) return false;
    length = static_cast<uint32_t>(b) + 7;
  } else if (length == 8) {
    int32_t high = ppm.DecodeByte();
    if (high < 0) return false;
    int32_t low = ppm.DecodeByte();
    if (low < 0) return false;
    length = (static_cast<uint32_t>(high) << 8) | static_cast<uint32_t>(low);
  }
  recordBody.resize(length);
  for (uint32_t i = 0; i < length; ++i) {
    int32_t b = ppm.DecodeByte();
    if (b < 0) return false;
    recordBody[i] = static_cast<uint8_t>(b);
  }
  return ParseFilterRecord(static_cast<uint32_t>(flags), recordBody.data(), length);
}

// Parses a record body (at most its first 32 KiB). Every field must lie within the body; a
// record that fails leaves the slots and the queue as they were (apart from a reset by
// number 0, which comes first).
bool LzDecoder::ParseFilterRecord(uint32_t flags, const uint8_t* body, uint32_t bodyLength) {
  // The machine's memory is secured before anything is parsed; failing to get it ends the run
  // through OutOfMemory.
  if (!machine.EnsureMemory()) OutOfMemory();
  BitReader& r = recordReader;
  r.Load(body, bodyLength);
  // BitsLeft goes negative once reads pass the end of the body, so one check after a group of
  // reads catches any overrun within it.
  auto fits = [&r]() { return r.BitsLeft() >= 0; };

  // A record without a slot number reuses the slot of the previous record.
  uint32_t number = lastFilterSlot;
  if (flags & kRecordSlotGiven) {
    uint32_t n = ReadFilterNumber(r);
    if (!fits()) return false;
    if (n == 0) {
      ResetFilters();
      number = 0;
    } else {
      number = n - 1;  // "negative" numbers become huge and fail below
    }
  }
  // A number equal to the slot count appends a new slot, and anything larger fails. With 3 slots,
  // for example, 3 creates a slot and 4 returns false.
  if (number > filterSlots.size() || number > slotLengths.size()) return false;
  lastFilterSlot = number;
  bool newSlot = number == filterSlots.size();
  if (newSlot && filterSlots.size() >= kMaxFilterSlots) return false;

  // Close the gaps left by filters already run; the new one goes after the others.
  size_t kept = 0;
  for (size_t i = 0; i < pendingFilters.size(); ++i) {
    if (pendingFilters[i] != nullptr) pendingFilters[kept++] = std::move(pendingFilters[i]);
  }
  pendingFilters.resize(kept);
  // The cap is checked after compaction, so only filters still waiting count toward it.
  if (kept >= kMaxPendingFilters) return false;

  std::unique_ptr<PendingFilter> filter(new (std::nothrow) PendingFilter);
  if (filter == nullptr) OutOfMemory();
  // The slot's own count is updated only when the record is committed below.
  uint32_t useCount = newSlot ? 0 : filterSlots[number]->useCount + 1;
  filter->useCount = useCount;

  uint32_t startNumber = ReadFilterNumber(r);
  if (flags & kRecordStartBeyond258) startNumber += 258;
  // The start is relative to decodePos and wraps at the window end. With decodePos 0x3FFFF0 and a
  // start number of 0x20, blockStart is 0x10.
  filter->blockStart = (startNumber + decodePos) & kWindowMask;
  // The length defaults to the slot's last length; a new slot has none, so the default is 0.
  uint32_t blockLength = number < slotLengths.size() ? slotLengths[number] : 0;
  if (flags & kRecordLengthGiven) blockLength = ReadFilterNumber(r);
  filter->blockLength = blockLength;
  // The filter is marked when its start lies at or past the free distance from decodePos round to
  // flushedPos. The next flush skips it once. When everything has been flushed, the flag is false.
  filter->nextWindow =
      flushedPos != decodePos && ((flushedPos - decodePos) & kWindowMask) <= startNumber;

  uint32_t* registers = filter->program.initRegisters;
  std::memset(registers, 0, 7 * sizeof(uint32_t));
  registers[3] = kFilterGlobalAddress;
  registers[4] = blockLength;
  registers[5] = useCount;
  // Each of the 7 mask bits replaces the matching default register with a number from the body.
  if (flags & kRecordRegistersGiven) {
    uint32_t mask = r.ReadBits(7);
    for (uint32_t i = 0; i < 7; ++i) {
      if (mask & (1u << i)) registers[i] = ReadFilterNumber(r);
    }
  }
  if (!fits()) return false;

  std::unique_ptr<FilterSlot> slot;
  const FilterSlot* owner = nullptr;
  size_t codeBytes = 0;
  if (newSlot) {
    uint32_t codeLength = ReadFilterNumber(r);
    // A new slot's program must be 1 to 0xFFFF bytes long, and the body must still hold all of it
    // before any memory is taken for it.
    if (!fits() || codeLength == 0 || codeLength >= kMaxRecordNumber) return false;
    if (slotCodeBytes + codeLength > kMaxSlotCodeBytes) return false;
    if (r.BitsLeft() < static_cast<int64_t>(codeLength) * 8) return false;
    std::vector<uint8_t> code(codeLength);
    for (uint32_t i = 0; i < codeLength; ++i) code[i] = static_cast<uint8_t>(r.ReadBits(8));
    slot.reset(new (std::nothrow) FilterSlot);
    if (slot == nullptr) OutOfMemory();
    // The prepared slot becomes visible only at the commit below, so a failure in the rest of the
    // record drops it.
    machine.PrepareProgram(code.data(), codeLength, slot->program);
    codeBytes = codeLength;
    owner = slot.get();
  } else {
    owner = filterSlots[number].get();
  }
  filter->program.commands = owner->program.commands;
  size_t staticSize = owner->program.staticData.size();
  // Static data is taken only when it is non-empty and smaller than kFilterGlobalSize; otherwise
  // the filter gets none.
  if (staticSize > 0 && staticSize < kFilterGlobalSize) {
    filter->program.staticData = owner->program.staticData;
  }

  // Extra global bytes from the record are placed after the fixed part that InitFilterGlobals sets
  // up.
  InitFilterGlobals(filter->program, blockLength, useCount);
  if (flags & kRecordGlobalsGiven) {
    uint32_t extra = ReadFilterNumber(r);
    if (!fits() || extra >= kMaxRecordNumber) return false;
    if (r.BitsLeft() < static_cast<int64_t>(extra) * 8) return false;
    std::vector<uint8_t>& global = filter->program.globalData;
    global.resize(kFilterFixedGlobalSize + extra);
    for (uint32_t i = 0; i < extra; ++i) {
      global[kFilterFixedGlobalSize + i] = static_cast<uint8_t>(r.ReadBits(8));
    }
  }

  // Every check is done by this point, so the counters, slots and queue change only for a record
  // that is accepted.
  size_t dataBytes = filter->program.globalData.size() + filter->program.staticData.size();
  if (pendingDataBytes + dataBytes > kMaxPendingDataBytes) return false;
  pendingDataBytes += dataBytes;
  if (newSlot) {
    slotCodeBytes += codeBytes;
    filterSlots.push_back(std::move(slot));
    slotLengths.push_back(blockLength);
  } else {
    filterSlots[number]->useCount = useCount;
    slotLengths[number] = blockLength;
  }
  pendingFilters.push_back(std::move(filter));
  return true;
}

void LzDecoder::RunFilter(PendingFilter& filter) {
  FilterProgram& program = filter.program;
  // A filter without global data is not executed; its output stays empty.
  if (program.globalData.empty()) return;
  // The filter is given the count of bytes written so far.
  SetFilterWrittenSize(program, static_cast<uint64_t>(writtenSize));
  machine.ExecuteFilter(program);
}

// This leaves an empty entry in the queue, which the next parsed record compacts away. It also
// gives back the bytes counted when the filter was queued.
void LzDecoder::DropPendingFilter(size_t index) {
  const FilterProgram& program = pendingFilters[index]->program;
  pendingDataBytes -= program.globalData.size() + program.staticData.size();
  pendingFilters[index].reset();
}

void LzDecoder::FlushWindow() {
  uint32_t w = flushedPos;
  // The bytes between flushedPos and decodePos, taken around the ring. With flushedPos 0x3FFF00
  // and decodePos 0x100, that is 0x200.
  uint32_t toWrite = (decodePos - w) & kWindowMask;
  for (size_t i = 0; i < pendingFilters.size(); ++i) {
    PendingFilter* filter = pendingFilters[i].get();
    if (filter == nullptr) continue;
    if (filter->nextWindow) {
      filter->nextWindow = false;
      continue;
    }
    uint32_t start = filter->blockStart;
    uint32_t length = filter->blockLength;
    // The filter is skipped rather than ending the loop, so later filters are still examined.
    if (((start - w) & kWindowMask) >= toWrite) continue;  // range not reached yet
    if (w != start) {
      WriteWindowRange(w, start);
      w = start;
      toWrite = (decodePos - w) & kWindowMask;
    }
    if (length > toWrite) {
      // The range is not complete: it and every later filter wait for the next flush.
      for (size_t j = i; j < pendingFilters.size(); ++j) {
        if (pendingFilters[j] != nullptr) pendingFilters[j]->nextWindow = false;
      }
      // Keeping flushedPos at the filter's start holds its range in the window until the next
      // flush.
      flushedPos = w;
      return;
    }

    if (machine.HasMemory()) {
      // A range that wraps is loaded in two parts. With start 0x3FFFF0 and length 0x40, 0x10 bytes
      // come from the window's end and 0x30 from its beginning.
      uint32_t first = length < kWindowSize - start ? length : kWindowSize - start;
      machine.LoadMemory(0, window + start, first);
      if (first < length && first < kFilterMemorySize) {
        machine.LoadMemory(first, window, length - first);
      }
      RunFilter(*filter);
    }
    // The output location is read before the drop, since dropping frees the filter.
    uint32_t outAddress = filter->program.outputAddress;
    uint32_t outSize = filter->program.outputSize;
    DropPendingFilter(i);
    // Filters chained on the same range take the previous output as their input.
    while (i + 1 < pendingFilters.size()) {
      PendingFilter* next = pendingFilters[i + 1].get();
      // A next filter is chained only if it covers the same start, expects exactly the previous
      // output size, and is not held for the next window.
      if (next == nullptr || next->blockStart != start || next->blockLength != outSize ||
          next->nextWindow) {
        break;
      }
      if (machine.HasMemory()) {
        machine.LoadMemory(0, machine.Memory() + outAddress, outSize);
        RunFilter(*next);
      }
      outAddress = next->program.outputAddress;
      outSize = next->program.outputSize;
      DropPendingFilter(++i);
    }
    // Filter output is written whole, even past the entry's unpacked size.
    if (outSize > 0 && machine.HasMemory()) {
      stream->WriteUnpackedData(machine.Memory() + outAddress, outSize);
    }
    // writtenSize counts the output even when the machine has no memory and nothing is written.
    writtenSize += outSize;
    // Past the range the first filter consumed.
    w = (start + length) & kWindowMask;
    toWrite = (decodePos - w) & kWindowMask;
  }
  WriteWindowRange(w, decodePos);
  flushedPos = decodePos;
}

void LzDecoder::WriteWindowRange(uint32_t from, uint32_t to) {
  // If to is below from, the range wraps and is written in two pieces. Equal positions write
  // nothing.
  if (to < from) {
    WriteClipped(window + from, kWindowSize - from);
    WriteClipped(window, to);
  } else {
    WriteClipped(window + from, to - from);
  }
}

// Writes stop at unpackedTarget, but writtenSize always grows by the full size. With a target of
// 1000, 990 written and size 50, 10 bytes go out and writtenSize becomes 1040.
void LzDecoder::WriteClipped(const uint8_t* data, uint32_t size) {
  if (writtenSize < unpackedTarget) {
    int64_t left = unpackedTarget - writtenSize;
    size_t n = left < static_cast<int64_t>(size) ? static_cast<size_t>(left) : size;
    if (n > 0) stream->WriteUnpackedData(data, n);
  }
  writtenSize += size;
}
