// Wiping of passwords and keys. A plain memset of a buffer that is not read afterwards may be
// removed by the compiler; SecureWipe cannot be.
//
// Every buffer that holds a password or a key derived from one registers itself with a
// SecretRegion for as long as it lives (the derived-key cache for the whole process).
// WipeAllSecrets clears all of them: the end of a run calls it (EndRun too, which never
// returns to the destructors).
#pragma once
#include <cstddef>

void SecureWipe(void* data, size_t size);

// Registers [data, data + size) while it lives; wipes it when it ends. Single-threaded, like
// the rest of the run. Neither copyable nor movable: it names one buffer of its owner.
class SecretRegion {
 public:
  SecretRegion(void* data, size_t size);
  ~SecretRegion();
  SecretRegion(const SecretRegion&) = delete;
  SecretRegion& operator=(const SecretRegion&) = delete;

 private:
  friend void WipeAllSecrets();
  friend size_t SecretRegionCount();
  void* data;
  size_t size;
  SecretRegion* previous = nullptr;
  SecretRegion* next = nullptr;
};

// Wipes every registered region. The regions stay registered.
void WipeAllSecrets();
// The number of regions registered now (tests).
size_t SecretRegionCount();
