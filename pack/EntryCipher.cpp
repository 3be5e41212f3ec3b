/*
 * Enciphers packed data with AES, with the key and IV derived from the password and salt.
 * EncryptingSink gathers the stream and enciphers each full buffer before passing it on. Finish
 * must follow the last Put to flush the zero-padded tail.
 */
#include "pack/EntryCipher.h"

#include <cstring>
#include "crypt/KeyDerivation.h"

PackCipher::PackCipher(const char* password, const uint8_t salt[8], bool keepHashInput) {
  uint8_t key[16], iv[16];
  ComputeDerivedKey(password, salt, keepHashInput, key, iv);
  AesInitEncrypt(aes, key, iv);
  // The derived key and IV are wiped once the AES state holds them.
  SecureWipe(key, sizeof key);
  SecureWipe(iv, sizeof iv);
}

std::vector<uint8_t> PackCipher::EncryptPadded(const uint8_t* data, size_t length) {
  std::vector<uint8_t> out(data, data + length);
  // Zero padding to whole 16-byte units: 20 bytes become 32.
  out.resize((length + 15) / 16 * 16, 0);
  Encrypt(out.data(), out.size());
  return out;
}

void EncryptingSink::Put(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t take = size < sizeof pending - held ? size : sizeof pending - held;
    std::memcpy(pending + held, p, take);
    held += take;
    p += take;
    size -= take;
    if (held == sizeof pending) {
      cipher.Encrypt(pending, held);
      next.Put(pending, held);
      held = 0;
    }
  }
}

void EncryptingSink::Finish() {
  if (held == 0) return;
  // The tail is rounded up to a whole AES block: 5 held bytes go out as 16.
  const size_t whole = (held + 15) / 16 * 16;
  std::memset(pending + held, 0, whole - held);
  cipher.Encrypt(pending, whole);
  next.Put(pending, whole);
  held = 0;
}
