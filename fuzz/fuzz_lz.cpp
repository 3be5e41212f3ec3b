// The LZ decoder on arbitrary packed data: LZ and PPM blocks, filter records and programs, with
// a bounded output. The first three bytes choose the run: byte 0 bit 0 makes the second part a
// solid continuation of the first (else a fresh entry), bits 1-2 the size of the input pieces
// the stream delivers, bit 3 a small unpacked size; bytes 1-2 where the data splits into the
// two entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "unpack/LzDecoder.h"

namespace {

class SpanIo : public UnpackIo {
 public:
  int32_t ReadPackedData(uint8_t* buffer, int32_t count) override {
    if (count < 0 || count % 16 != 0) abort();  // whole units for in-place decryption
    size_t left = size - pos;
    size_t n = left < static_cast<size_t>(count) ? left : static_cast<size_t>(count);
    if (n > piece) n = piece;
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return static_cast<int32_t>(n);
  }
  void WriteUnpackedData(const uint8_t* out, size_t n) override {
    // Touch the bytes so that a read outside the window or filter memory is noticed.
    for (size_t i = 0; i < n; ++i) checksum = checksum * 31 + out[i];
    written += n;
  }
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  size_t piece = SIZE_MAX;
  uint64_t written = 0;
  uint32_t checksum = 0;
};

LzDecoder* decoder = nullptr;
SpanIo* io = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  if (decoder == nullptr) {
    io = new SpanIo;
    decoder = new LzDecoder(io);
    decoder->AttachWindow(nullptr);
    // Hostile programs may loop; a smaller budget keeps each run short.
    decoder->Machine().SetInstructionBudget(20000);
  }
  bool solid = data[0] & 1;
  static const size_t pieces[4] = {SIZE_MAX, 16, 1000, 7};
  io->piece = pieces[(data[0] >> 1) & 3];
  int64_t target = (data[0] & 8) ? 1000 : (1 << 20);
  size_t split = static_cast<size_t>(data[1] | (data[2] << 8));
  data += 3;
  size -= 3;
  if (split > size) split = size;

  // The first entry always starts fresh, so runs do not depend on earlier inputs.
  const uint8_t* parts[2] = {data, data + split};
  size_t sizes[2] = {split, size - split};
  for (int i = 0; i < 2; ++i) {
    io->data = parts[i];
    io->size = sizes[i];
    io->pos = 0;
    io->written = 0;
    decoder->unpackedTarget = target;
    decoder->Unpack(29, i == 1 && solid);
    // Window data is clipped to the target; filter output (up to 256 KiB a filter) is not,
    // but every filter consumes at least one record of input.
    if (io->written > static_cast<uint64_t>(target) + (size + 1) * 0x40000) abort();
  }
  return 0;
}
