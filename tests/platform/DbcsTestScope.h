// Loads the lead-byte table of a double-byte code page for the length of a test and puts the
// previous table back afterwards, so the double-byte walks can be tested on any host.
#pragma once
#include <cstdint>
#include "platform/Dbcs.h"

class DbcsScope {
 public:
  explicit DbcsScope(uint32_t codePage) : saved_(processDbcsTable) {
    LoadDbcsTableForCodePage(codePage);
  }
  ~DbcsScope() { SetDbcsTable(saved_); }
  DbcsScope(const DbcsScope&) = delete;
  DbcsScope& operator=(const DbcsScope&) = delete;

 private:
  DbcsTable saved_;
};

// A single-byte table for the length of a test, whatever the system's code page is.
class SingleByteScope {
 public:
  SingleByteScope() : saved_(processDbcsTable) { SetDbcsTable(DbcsTable{}); }
  ~SingleByteScope() { SetDbcsTable(saved_); }
  SingleByteScope(const SingleByteScope&) = delete;
  SingleByteScope& operator=(const SingleByteScope&) = delete;

 private:
  DbcsTable saved_;
};
