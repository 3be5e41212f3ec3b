// The stream's entry cipher: AES-128 CBC with the key derived from the password and salt.
// Kept in its own file so that the stream's header and reading code need no crypto headers.
#include <new>
#include "run/ErrorReport.h"
#include "crypt/KeyDerivation.h"
#include "crypt/SecureWipe.h"
#include "unpack/UnpackStream.h"

struct StreamCipher {
  DecryptContext context;
  bool keyed = false;
  SecretRegion region{&context, sizeof context};  // wiped with the run's other secrets
};

void UnpackStream::CreateCipher() {
  decryption = new (std::nothrow) StreamCipher;
  if (decryption == nullptr) OutOfMemory();
}

void UnpackStream::DestroyCipher() {
  delete decryption;  // the region wipes the key
  decryption = nullptr;
}

void UnpackStream::KeyCipher(const char* password, const uint8_t* salt, bool keepHashInput,
                             bool skip) {
  decryption->keyed = false;
  if (skip || password == nullptr || password[0] == 0) return;
  DeriveKey(decryption->context, password, salt, keepHashInput, false);
  decryption->keyed = true;
}

bool UnpackStream::DecryptBlocks(uint8_t* data, size_t length) {
  if (!decryption->keyed) return false;
  DecryptCbc(decryption->context, data, static_cast<int64_t>(length));
  return true;
}
