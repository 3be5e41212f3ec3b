// SHA-1 for the key derivation, with the variant that older archives depend on.
//
// With keepHashInput true this is the standard SHA-1. With it false, every complete 64-byte
// block of the caller's data that is transformed where it lies (not through the context's
// buffer) is used as the circle of 16 schedule words and afterwards holds W[64] to W[79] of
// that block as 16 little-endian 32-bit words: the caller's data changes.
//
// The digest is handed out as five 32-bit words.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha1 {
  uint32_t state[5];
  uint64_t bitCount;
  uint8_t buffer[64];
};

void Sha1Init(Sha1& context);
// data may be changed when keepHashInput is false (see above).
void Sha1Update(Sha1& context, uint8_t* data, size_t length, bool keepHashInput);
// The standard form for data that must not change.
void Sha1Update(Sha1& context, const void* data, size_t length);
// Pads and finishes; the context is spent (and wiped) afterwards.
void Sha1Final(Sha1& context, uint32_t digest[5]);

// The block transforms behind Sha1Update, for tests and the benchmark. The hardware one
// (SHA instructions of x86 processors) exists only where Sha1HardwareAvailable() is true and
// gives the same state; it never changes its block.
void Sha1TransformPortable(uint32_t state[5], const uint8_t block[64]);
void Sha1TransformInPlace(uint32_t state[5], uint8_t block[64]);
bool Sha1HardwareAvailable();
void Sha1TransformHardware(uint32_t state[5], const uint8_t* blocks, size_t count);
// Chooses the portable transform even where the hardware one exists (tests, benchmark), and
// tells which one is in use (decided at the first Sha1Init otherwise).
void Sha1UseHardware(bool use);
bool Sha1UsingHardware();
