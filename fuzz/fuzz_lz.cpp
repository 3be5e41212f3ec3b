// The LZ decoder on arbitrary packed data: LZ and PPM blocks, filter records and programs, with
// a bounded output. The first three bytes choose the run: byte 0 bit 0 makes the second part a
// solid continuation of the first (else a fresh entry), bits 1-2 the size of the input pieces
// the stream delivers, bit 3 a small unpacked size; bytes 1-2 where the data splits into the
// two entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/common/MemoryIo.h"
#include "unpack/LzDecoder.h"

namespace {

LzDecoder* decoder = nullptr;
test_support::MemoryIo* io = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  if (decoder == nullptr) {
    io = new test_support::MemoryIo;
    io->wholeUnitsOnly = true;  // whole units for in-place decryption
    io->keepOutput = false;     // only counted and checksummed: filter output can be large
    decoder = new LzDecoder(io);
    decoder->AttachWindow(nullptr);
    // Hostile programs may loop; a smaller budget keeps each run short.
    decoder->Machine().SetInstructionBudget(20000);
  }
  bool solid = data[0] & 1;
  static const size_t pieces[4] = {SIZE_MAX, 16, 1000, 7};
  io->maxPiece = pieces[(data[0] >> 1) & 3];
  int64_t target = (data[0] & 8) ? 1000 : (1 << 20);
  size_t split = static_cast<size_t>(data[1] | (data[2] << 8));
  data += 3;
  size -= 3;
  if (split > size) split = size;

  // The first entry always starts fresh, so runs do not depend on earlier inputs.
  const uint8_t* parts[2] = {data, data + split};
  size_t sizes[2] = {split, size - split};
  for (int i = 0; i < 2; ++i) {
    io->NextEntry(std::vector<uint8_t>(parts[i], parts[i] + sizes[i]));
    decoder->unpackedTarget = target;
    decoder->Unpack(29, i == 1 && solid);
    // Window data is clipped to the target; filter output (up to 256 KiB a filter) is not,
    // but every filter consumes at least one record of input.
    if (io->written > static_cast<uint64_t>(target) + (size + 1) * 0x40000) abort();
  }
  return 0;
}
