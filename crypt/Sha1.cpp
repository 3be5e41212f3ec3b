/*
 * SHA-1 over a context of five state words, a bit count and a 64-byte buffer. The choice between
 * the SHA instructions and the portable transform is process-wide state, made at the first
 * Sha1Init or Sha1UsingHardware unless Sha1UseHardware set it first. Update completes the buffered
 * block, transforms the whole blocks of the caller's data where they lie and buffers the tail;
 * Final pads, transforms and wipes the context.
 */
#include "crypt/Sha1.h"

#include <cstring>
#include "crypt/SecureWipe.h"
#include "platform/Endian.h"

namespace {

// Chosen once, at the first Sha1Init: the SHA instructions where the processor has them.
int hardwareChoice = -1;
bool useHardware = false;

// A block of the context's own buffer, or of data that must not change.
inline void TransformKept(uint32_t state[5], const uint8_t* block) {
  if (useHardware) Sha1TransformHardware(state, block, 1);
  else Sha1TransformPortable(state, block);
}

}  // namespace

void Sha1UseHardware(bool use) {
  // Asking for hardware where it is missing still gives the portable path. Once hardwareChoice is
  // 0 or 1, the lazy checks in Sha1Init and Sha1UsingHardware no longer override it.
  hardwareChoice = use && Sha1HardwareAvailable() ? 1 : 0;
  useHardware = hardwareChoice == 1;
}

bool Sha1UsingHardware() {
  if (hardwareChoice < 0) Sha1UseHardware(true);
  return useHardware;
}

void Sha1Init(Sha1& context) {
  if (hardwareChoice < 0) Sha1UseHardware(true);
  context.state[0] = 0x67452301u;
  context.state[1] = 0xEFCDAB89u;
  context.state[2] = 0x98BADCFEu;
  context.state[3] = 0x10325476u;
  context.state[4] = 0xC3D2E1F0u;
  context.bitCount = 0;
}

void Sha1Update(Sha1& context, uint8_t* data, size_t length, bool keepHashInput) {
  // The bytes already buffered are the byte count mod 64: after 130 bytes, 2 are buffered.
  size_t used = static_cast<size_t>(context.bitCount >> 3) & 63;
  context.bitCount += static_cast<uint64_t>(length) << 3;
  size_t i = 0;
  // With 60 bytes buffered and 10 new ones, the first 4 complete the buffer, which is transformed,
  // and the other 6 start a new buffer below.
  if (used + length >= 64) {
    i = 64 - used;
    std::memcpy(context.buffer + used, data, i);
    TransformKept(context.state, context.buffer);
    if (keepHashInput) {
      const size_t blocks = (length - i) / 64;
      if (blocks > 0 && useHardware) {
        Sha1TransformHardware(context.state, data + i, blocks);
        i += blocks * 64;
      }
      for (; i + 64 <= length; i += 64) Sha1TransformPortable(context.state, data + i);
    } else {
      // The caller's block itself serves as the schedule: it keeps W[64..79] afterwards.
      for (; i + 64 <= length; i += 64) Sha1TransformInPlace(context.state, data + i);
    }
    used = 0;
  }
  std::memcpy(context.buffer + used, data + i, length - i);
}

void Sha1Update(Sha1& context, const void* data, size_t length) {
  // With keepHashInput the data is only read.
  Sha1Update(context, static_cast<uint8_t*>(const_cast<void*>(data)), length, true);
}

void Sha1Final(Sha1& context, uint32_t digest[5]) {
  const uint64_t bits = context.bitCount;
  size_t used = static_cast<size_t>(bits >> 3) & 63;
  // The 0x80 byte must leave 8 bytes for the length. With 56 bytes buffered, it lands at 56, used
  // becomes 57, and the length goes into an extra block.
  context.buffer[used++] = 0x80;
  if (used > 56) {
    std::memset(context.buffer + used, 0, 64 - used);
    TransformKept(context.state, context.buffer);
    used = 0;
  }
  std::memset(context.buffer + used, 0, 56 - used);
  for (int k = 0; k < 8; ++k) context.buffer[56 + k] = static_cast<uint8_t>(bits >> (56 - 8 * k));
  TransformKept(context.state, context.buffer);
  for (int k = 0; k < 5; ++k) digest[k] = context.state[k];
  SecureWipe(&context, sizeof context);
}
