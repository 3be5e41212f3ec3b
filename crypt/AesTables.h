// The shared AES tables, generated at run time by BuildAesTables (crypt/ only).
#pragma once
#include <cstdint>

struct AesTables {
  uint8_t sbox[256];
  uint8_t inverseSbox[256];
  uint8_t roundConstants[30];
  // Decryption lookups: InvSubBytes and InvMixColumns of one input row, as little-endian
  // column words (row r in bits 8r..8r+7); decrypt[k] is decrypt[0] rotated left by 8k.
  uint32_t decrypt[4][256];
  // InvMixColumns alone, for converting round keys.
  uint32_t convertKey[4][256];
  bool built;
};

extern AesTables aesTables;

inline uint32_t AesLoadWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void AesStoreWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
