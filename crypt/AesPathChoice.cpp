// The choice between AES-128's two decryption paths: the AES instructions where the processor
// has them, else the lookup tables. Kept apart from both paths, which know nothing of it.
#include "crypt/Aes128.h"

namespace {

// -1 not decided yet, 0 tables, 1 instructions.
int hardwareChoice = -1;

}  // namespace

void AesUseHardware(bool use) { hardwareChoice = use && AesHardwareAvailable() ? 1 : 0; }

size_t AesDecryptCbc(Aes128& aes, uint8_t* data, size_t length) {
  if (data == nullptr) return 0;
  if (hardwareChoice < 0) AesUseHardware(true);
  return hardwareChoice == 1 ? AesDecryptCbcHardware(aes, data, length)
                             : AesDecryptCbcTables(aes, data, length);
}
