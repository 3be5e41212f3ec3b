// The C++ runtime pieces the module takes from the process heap instead of the C++ library.
// The module never throws: memory comes from MemAlloc, and a request that fails (or a
// container asked to grow past its limits) ends the run with exit code 8 through
// OutOfMemory, as every other failed allocation does. Defining them here keeps the library's
// exception support, and with it its terminate handler, its string code and its thread
// library, out of the module file.
//
// Linked into kivsfx only (not into kiv_module): the Windows test programs keep the
// library's own versions, which they rely on to end runs by throwing.
#include <windows.h>

#include <chrono>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "run/ErrorReport.h"
#include "platform/Memory.h"

namespace {

void* AllocateOrEnd(std::size_t bytes) {
  void* block = MemAlloc(bytes);
  if (block == nullptr) OutOfMemory();
  return block;
}

}  // namespace

void* operator new(std::size_t bytes) { return AllocateOrEnd(bytes); }
void* operator new[](std::size_t bytes) { return AllocateOrEnd(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return MemAlloc(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return MemAlloc(bytes); }
void operator delete(void* block) noexcept { MemFree(block); }
void operator delete[](void* block) noexcept { MemFree(block); }
void operator delete(void* block, std::size_t) noexcept { MemFree(block); }
void operator delete[](void* block, std::size_t) noexcept { MemFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { MemFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { MemFree(block); }

// What the standard containers call instead of throwing.
namespace std {
void __throw_bad_alloc() { OutOfMemory(); }
void __throw_bad_array_new_length() { OutOfMemory(); }
void __throw_length_error(const char*) { OutOfMemory(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
}  // namespace std

extern "C" void __cxa_pure_virtual() { abort(); }

// The unpacking stream's quiet-time check reads the steady clock. The library's clock is
// built with exception tables that would bring the whole exception support back; the
// system's performance counter is steady and needs none.
namespace std {
namespace chrono {
inline namespace _V2 {
steady_clock::time_point steady_clock::now() noexcept {
  LARGE_INTEGER counter;
  LARGE_INTEGER frequency;
  if (!QueryPerformanceCounter(&counter) || !QueryPerformanceFrequency(&frequency) ||
      frequency.QuadPart <= 0) {
    return time_point(std::chrono::milliseconds(GetTickCount64()));
  }
  // Whole seconds and the remainder apart, so the product cannot overflow.
  const int64_t seconds = counter.QuadPart / frequency.QuadPart;
  const int64_t rest = counter.QuadPart % frequency.QuadPart;
  return time_point(std::chrono::nanoseconds(seconds * 1000000000 +
                                             rest * 1000000000 / frequency.QuadPart));
}
}  // namespace _V2
}  // namespace chrono
}  // namespace std

// make_shared finds its own control block by a tag's address first; this library fallback
// compares type information, of which a module built without it has none to match.
namespace std {
bool _Sp_make_shared_tag::_S_eq(const type_info&) noexcept { return false; }
}  // namespace std

// The module formats no text with the C library's printf family (the string routines fill in
// names themselves): a call would bring the library's formatter, several KB, into the file.

// The C runtime's start-up installs a handler for domain and range errors of the math
// functions whose default writes a report to the console. The module has no console, so its
// handler takes the default action without the report and its texts.
extern "C" int _matherr(struct _exception*) { return 0; }
