/*
 * Zeroes memory through a volatile pointer and keeps the registered secret regions in a doubly
 * linked list headed by firstRegion. A new SecretRegion is pushed at the head; its destructor
 * wipes its bytes and unlinks it. WipeAllSecrets walks the list and wipes each region without
 * unlinking it.
 */
#include "crypt/SecureWipe.h"

#include <cstdint>

namespace {
SecretRegion* firstRegion = nullptr;
}  // namespace

void SecureWipe(void* data, size_t size) {
  if (data == nullptr) return;
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  while (size-- > 0) *p++ = 0;
#if defined(__GNUC__) || defined(__clang__)
  // The buffer counts as read afterwards, so no store above is dead.
  __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

SecretRegion::SecretRegion(void* data, size_t size) : data(data), size(size) {
  next = firstRegion;
  if (next != nullptr) next->previous = this;
  firstRegion = this;
}

SecretRegion::~SecretRegion() {
  SecureWipe(data, size);
  // Only the head has no previous region, so removing the head moves firstRegion on to the next
  // one.
  if (previous != nullptr) previous->next = next;
  else firstRegion = next;
  if (next != nullptr) next->previous = previous;
}

void WipeAllSecrets() {
  for (SecretRegion* r = firstRegion; r != nullptr; r = r->next) SecureWipe(r->data, r->size);
}

size_t SecretRegionCount() {
  size_t n = 0;
  for (SecretRegion* r = firstRegion; r != nullptr; r = r->next) ++n;
  return n;
}
