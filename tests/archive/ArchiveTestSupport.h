// Test support for the archive tests: a little-endian byte assembler for hand-built headers,
// recording hooks, and temporary files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "crypt/Crc32.h"
#include "run/RunHooks.h"
#include "tests/common/ByteWriters.h"
#include "tests/common/RecordingHooks.h"

namespace archive_test {

using Bytes = std::vector<uint8_t>;

using test_support::Put16;
using test_support::Put32;
using test_support::Put8;
inline void PutText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline void PutBytes(Bytes& b, const Bytes& s) { b.insert(b.end(), s.begin(), s.end()); }

inline const Bytes kMarker = {'K', 'i', 'v', '!', 0x1A, 0x07, 0x00};

// Writes the low 16 bits of the CRC-32 of header[2, crcEnd) into header[0, 2).
inline void SealHeader(Bytes& header, size_t crcEnd) {
  const uint32_t crc = Crc32(header.data() + 2, crcEnd - 2);
  header[0] = static_cast<uint8_t>(crc);
  header[1] = static_cast<uint8_t>(crc >> 8);
}
inline void SealHeader(Bytes& header) { SealHeader(header, header.size()); }

// A common head with headSize filled in later by Finish.
inline Bytes Head(uint8_t type, uint16_t flags) {
  Bytes b;
  Put16(b, 0);
  Put8(b, type);
  Put16(b, flags);
  Put16(b, 0);
  return b;
}
inline void SetHeadSize(Bytes& header, size_t size) {
  header[5] = static_cast<uint8_t>(size);
  header[6] = static_cast<uint8_t>(size >> 8);
}
// Sets headSize to the header's length and seals it.
inline Bytes Finish(Bytes header) {
  SetHeadSize(header, header.size());
  SealHeader(header);
  return header;
}

inline Bytes MainHeader(uint16_t flags = 0) {
  Bytes b = Head(0x73, flags);
  Put16(b, 0);
  Put32(b, 0);
  return Finish(b);
}
inline Bytes EndHeader() { return Finish(Head(0x7B, 0)); }

struct EntryFields {
  uint8_t type = 0x74;
  uint16_t flags = 0;
  uint32_t packedSize = 0;
  uint32_t unpackedSize = 0;
  uint8_t host = 2;
  uint32_t dataCrc = 0;
  uint32_t dosTime = 0x2D8F6A2B;
  uint8_t version = 20;
  uint8_t method = 0x30;
  uint32_t attributes = 0x20;
  uint32_t packedHigh = 0;
  uint32_t unpackedHigh = 0;
  Bytes name;
  Bytes tail;  // bytes after the name (service data, salt, times)
};

// An entry or service header, unsealed and with headSize set.
inline Bytes EntryHeaderRaw(const EntryFields& f) {
  Bytes b = Head(f.type, f.flags);
  Put32(b, f.packedSize);
  Put32(b, f.unpackedSize);
  Put8(b, f.host);
  Put32(b, f.dataCrc);
  Put32(b, f.dosTime);
  Put8(b, f.version);
  Put8(b, f.method);
  Put16(b, static_cast<uint32_t>(f.name.size()));
  Put32(b, f.attributes);
  if (f.flags & 0x0100) {
    Put32(b, f.packedHigh);
    Put32(b, f.unpackedHigh);
  }
  PutBytes(b, f.name);
  PutBytes(b, f.tail);
  SetHeadSize(b, b.size());
  return b;
}
inline Bytes EntryHeader(const EntryFields& f) {
  Bytes b = EntryHeaderRaw(f);
  SealHeader(b);
  return b;
}
inline Bytes NameBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The shared recording hooks, in force while the object lives, over a fresh run record.
class InstalledHooks : public test_hooks::RecordingHooks {
 public:
  InstalledHooks() {
    SetRunHooks(this);
    Run() = RunState();
  }
  ~InstalledHooks() override { SetRunHooks(nullptr); }
  InstalledHooks(const InstalledHooks&) = delete;
  InstalledHooks& operator=(const InstalledHooks&) = delete;

  int32_t ExitCode() const { return Run().errorState.exitCode; }
  // Forgets the lines and the run's state so far.
  void Reset() {
    errors.clear();
    lines.clear();
    Run() = RunState();
  }
};

// A file under the build folder that is removed again at the end of the test.
class TempFile {
 public:
  explicit TempFile(const Bytes& content, const std::string& tag = "") {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = std::string(KIV_BINARY_DIR) + "/archive_test_" + info->test_suite_name() + "_" +
           info->name() + tag + ".kiv";
    for (char& c : path) {
      if (c == '<' || c == '>') c = '_';
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      if (!content.empty()) std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
  const char* Path() const { return path.c_str(); }

 private:
  std::string path;
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) PutBytes(all, p);
  return all;
}

}  // namespace archive_test
