// The reflected CRC-32 (polynomial 0xEDB88320) used for block headers, entry data, filter
// recognition and text keys.
//
// UpdateCrc neither complements the register on entry nor on exit: the caller chooses the
// start value (0xFFFFFFFF for the standard CRC) and complements the result when it needs the
// standard value. Crc32 does both for a single buffer.
#pragma once
#include <cstddef>
#include <cstdint>

// The byte-wise table: CrcTable()[i] is the register after feeding byte i into 0.
const uint32_t* CrcTable();

// Returns the register after feeding `length` bytes. Length 0 returns `crc` unchanged.
uint32_t UpdateCrc(uint32_t crc, const void* data, size_t length);

// The standard CRC-32 of one buffer: ~UpdateCrc(0xFFFFFFFF, data, length).
uint32_t Crc32(const void* data, size_t length);

// The individual paths behind UpdateCrc, all giving the same register; for tests and the
// benchmark. UpdateCrcCarryless is available only when CrcCarrylessAvailable() is true.
uint32_t UpdateCrcBytewise(uint32_t crc, const void* data, size_t length);
uint32_t UpdateCrcSliced(uint32_t crc, const void* data, size_t length);
bool CrcCarrylessAvailable();
uint32_t UpdateCrcCarryless(uint32_t crc, const void* data, size_t length);
