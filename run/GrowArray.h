// A growable array of plain elements (bytes, UTF-16 units, int32 values) on the process heap.
// Growth adds a quarter of the capacity plus 32 elements, so small arrays grow in steps of at
// least 32 and large ones reallocate a logarithmic number of times. Lack of memory ends the
// run through OutOfMemory().
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include "run/ErrorReport.h"
#include "platform/Memory.h"

template <typename T>
class GrowArray {
  static_assert(std::is_trivially_copyable<T>::value, "GrowArray holds plain elements only");

 public:
  T* items = nullptr;     // heap block or null
  size_t count = 0;       // elements in use
  size_t capacity = 0;    // elements allocated

  GrowArray() = default;
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;
  ~GrowArray() { MemFree(items); }

  // Adds n elements (uninitialised) at the end; never shrinks.
  void Extend(size_t n) {
    if (n > kMaxElements - count) OutOfMemory();
    count += n;
    if (capacity >= count) return;
    size_t grown = capacity + capacity / 4 + 32;
    if (grown > kMaxElements || grown < capacity) grown = kMaxElements;
    if (grown < count) grown = count;
    Reallocate(grown);
  }

  // Allocates exactly n elements: count = capacity = n. The old contents are released.
  void SetSize(size_t n) {
    Clear();
    if (n == 0) return;
    if (n > kMaxElements) OutOfMemory();
    items = static_cast<T*>(MemAlloc(n * sizeof(T)));
    if (items == nullptr) OutOfMemory();
    count = capacity = n;
  }

  void Clear() {
    MemFree(items);
    items = nullptr;
    count = capacity = 0;
  }

  T& operator[](size_t i) { return items[i]; }
  const T& operator[](size_t i) const { return items[i]; }

 private:
  static constexpr size_t kMaxElements = SIZE_MAX / sizeof(T);

  void Reallocate(size_t newCapacity) {
    void* block = MemRealloc(items, newCapacity * sizeof(T));
    if (block == nullptr) OutOfMemory();
    items = static_cast<T*>(block);
    capacity = newCapacity;
  }
};
