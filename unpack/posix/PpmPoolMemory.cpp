#include "unpack/PpmPoolMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t kPageBytes = 4096;
constexpr size_t kLargePageBytes = size_t(2) << 20;

size_t MappedBytes(size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

}  // namespace

void* AllocatePoolMemory(size_t bytes) {
  size_t wanted = MappedBytes(bytes);
  if (wanted < bytes || wanted > SIZE_MAX - kLargePageBytes) return nullptr;
  // Map one large page more than needed, so the block can start on a large-page boundary,
  // then give back the slack on both sides. Fresh anonymous pages read as zero.
  size_t mapped = wanted + kLargePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t first = reinterpret_cast<uintptr_t>(raw);
  uintptr_t start = (first + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
  size_t head = size_t(start - first);
  size_t tail = mapped - head - wanted;
  if (head) munmap(raw, head);
  if (tail) munmap(reinterpret_cast<void*>(start + wanted), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(start), wanted, MADV_HUGEPAGE);  // only a hint
#endif
  return reinterpret_cast<void*>(start);
}

void FreePoolMemory(void* memory, size_t bytes) {
  if (memory) munmap(memory, MappedBytes(bytes));
}
