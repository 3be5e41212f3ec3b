// The key derivation from a password (and an optional 8-byte salt) by iterated SHA-1, the
// process-wide cache of its last four results, and the decryption context that the archive
// reader (headers) and the unpacking stream (entry data) use.
#pragma once
#include <cstddef>
#include <cstdint>
#include "crypt/Aes128.h"

constexpr uint32_t kKeyDerivationRounds = 0x40000;
constexpr size_t kKeySaltSize = 8;

struct DecryptContext {
  Aes128 aes;
  uint8_t key[16] = {};
  uint8_t iv[16] = {};
};

// Sets the context up for decryption: key and IV derived from password (narrow, ANSI code
// page, at most 127 characters used) and salt (8 bytes, or null for none), then the AES key
// schedule with the IV as the chaining value. keepHashInput: false for unpack versions below
// 36, whose archives were written with the SHA-1 variant that changes its input. Does nothing
// when the password is null or empty or skip is set (entries of versions below 29).
void DeriveKey(DecryptContext& context, const char* password, const uint8_t* salt,
               bool keepHashInput, bool skip);
// Decrypts the whole 16-byte blocks of the buffer in place, continuing the chain; returns
// the bytes processed (0 for a non-positive length or no buffer).
int64_t DecryptCbc(DecryptContext& context, uint8_t* buffer, int64_t length);

// The derivation itself, without the cache (tests and the packer's key for new archives).
void ComputeDerivedKey(const char* password, const uint8_t* salt, bool keepHashInput,
                       uint8_t key[16], uint8_t iv[16]);
// The same from the seed bytes themselves (the UTF-16LE password followed by the salt):
// the tests give seeds of chosen lengths. The seed may be changed (keepHashInput false).
void ComputeDerivedKeyFromSeed(uint8_t* seed, size_t seedLength, bool keepHashInput,
                               uint8_t key[16], uint8_t iv[16]);

// The cache: wiped by WipeAllSecrets; the counter tells tests how many derivations ran.
void WipeDerivedKeyCache();
uint32_t DerivedKeyComputations();
