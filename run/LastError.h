// The thread's last system error (Windows: GetLastError; POSIX: errno), kept across
// user-interface calls so that the caller can still report the failure that led there.
#pragma once
#include <cstdint>

uint32_t SaveLastError();
void RestoreLastError(uint32_t value);

class LastErrorKeeper {
 public:
  LastErrorKeeper() : saved(SaveLastError()) {}
  ~LastErrorKeeper() { RestoreLastError(saved); }
  LastErrorKeeper(const LastErrorKeeper&) = delete;
  LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

 private:
  uint32_t saved;
};
