// FileView on POSIX: mmap of the descriptor; SIGBUS on an unreadable page is caught while a
// visit runs and turned into a false result.
#define _FILE_OFFSET_BITS 64
#include "platform/FileView.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>


namespace {

// One visit at a time: the process extracts on one thread.
sigjmp_buf visitJump;
volatile sig_atomic_t visitArmed = 0;

void OnBusError(int) {
  if (visitArmed) {
    visitArmed = 0;
    siglongjmp(visitJump, 1);
  }
  // Not ours: the default action, taken when the faulting access runs again.
  signal(SIGBUS, SIG_DFL);
}

}  // namespace

bool FileView::Map(FileHandle file, uint64_t offset, size_t length) {
  Unmap();
  if (file == kNoFileHandle || length == 0) return false;
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return false;
  const uint64_t start = offset - offset % static_cast<uint64_t>(pageSize);
  const size_t lead = static_cast<size_t>(offset - start);
  if (length > SIZE_MAX - lead || start > static_cast<uint64_t>(INT64_MAX)) return false;
  void* p = mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, static_cast<int>(file),
                 static_cast<off_t>(start));
  if (p == MAP_FAILED) return false;
  mapping = p;
  mappingSize = lead + length;
  data = static_cast<const uint8_t*>(p) + lead;
  size = length;
  return true;
}

void FileView::Unmap() {
  if (mapping != nullptr) munmap(mapping, mappingSize);
  data = nullptr;
  size = 0;
  mapping = nullptr;
  mappingSize = 0;
}

bool FileView::Visit(size_t offset, size_t length, Visitor visit, void* context) const {
  if (data == nullptr || offset > size || length > size - offset) return false;
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = OnBusError;
  sigemptyset(&action.sa_mask);
  // Left by a jump, not a return: the signal must not stay blocked.
  action.sa_flags = SA_NODEFER;
  if (sigaction(SIGBUS, &action, &previous) != 0) return false;
  volatile bool whole = false;
  if (sigsetjmp(visitJump, 0) == 0) {
    visitArmed = 1;
    visit(context, data + offset, length);
    visitArmed = 0;
    whole = true;
  }
  sigaction(SIGBUS, &previous, nullptr);
  return whole;
}
