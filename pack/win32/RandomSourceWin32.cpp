/*
 * Fills a buffer from the CryptoAPI generator, through a verify-only context that needs no stored
 * key.
 */
#include <windows.h>
#include <wincrypt.h>

#include "pack/RandomSource.h"

bool FillRandom(void* buffer, size_t size) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
    return false;
  }
  bool ok = true;
  unsigned char* p = static_cast<unsigned char*>(buffer);
  while (ok && size > 0) {
    // Each request is at most 0x10000 bytes, so its length always fits the DWORD argument.
    const DWORD piece = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    ok = CryptGenRandom(provider, piece, p) != FALSE;
    p += piece;
    size -= piece;
  }
  CryptReleaseContext(provider, 0);
  return ok;
}
