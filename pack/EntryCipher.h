// Encryption of entry data and headers for the packer: AES-128 CBC with the key and IV
// derived from the password and an 8-byte salt, exactly as readers derive them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypt/Aes128.h"
#include "crypt/SecureWipe.h"
#include "pack/EntryEncoder.h"

// A cipher keyed from password and salt. keepHashInput as for readers: true for unpack
// (or header encryption) version 36 and above.
class PackCipher {
 public:
  PackCipher(const char* password, const uint8_t salt[8], bool keepHashInput);
  // Encrypts whole blocks in place, continuing the chain.
  void Encrypt(uint8_t* data, size_t length) { AesEncryptCbc(aes, data, length); }
  // A header or a last piece: filled with zeros to whole blocks and encrypted.
  std::vector<uint8_t> EncryptPadded(const uint8_t* data, size_t length);

 private:
  AesEncryptor aes;
  SecretRegion region{&aes, sizeof aes};
};

// Passes packed bytes on to another sink enciphered; Finish fills the last block with zeros.
// The bytes written are a multiple of 16 (none for an entry without data).
class EncryptingSink : public PackedSink {
 public:
  EncryptingSink(PackCipher& cipher, PackedSink& next) : cipher(cipher), next(next) {}
  void Put(const void* data, size_t size) override;
  void Finish();

 private:
  PackCipher& cipher;
  PackedSink& next;
  uint8_t pending[4096];
  size_t held = 0;
  SecretRegion region{pending, sizeof pending};
};
