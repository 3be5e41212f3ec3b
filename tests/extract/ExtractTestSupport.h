// Test support for the extraction tests: the shared recording hooks (EndProcess throws, so a
// test sees how a run ended), a scratch folder per test with the destination inside it, a
// small archive assembler over the hand-built header helpers, and SHA-256 for comparing
// extracted files with the reference manifest.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/ErrorReport.h"
#include "run/RunState.h"
#include "extract/Extractor.h"
#include "platform/CodePage.h"
#include "run/RunHooks.h"
#include "tests/common/AnsiText.h"
#include "tests/common/RecordingHooks.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestName.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "ui/Messages.h"

namespace extract_test {

using archive_test::Bytes;
namespace fs = std::filesystem;

using test_hooks::RecordingHooks;
using test_hooks::RunEnded;

using ::Ansi;

// Error line of a text with one name, as the driver writes it.
inline std::string Line(const char* utf8Format, const std::string& name) {
  std::string format = Ansi(utf8Format);
  const size_t at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, name);
  return format;
}

inline Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Every path below root, relative, with "/" separators, folders marked with a trailing "/".
inline std::vector<std::string> ListTree(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Assembles an archive from hand-built parts: marker, main block, blocks, end block.
struct ArchiveBytes {
  Bytes bytes;
  explicit ArchiveBytes(uint16_t mainFlags = 0) {
    archive_test::PutBytes(bytes, archive_test::kMarker);
    archive_test::PutBytes(bytes, archive_test::MainHeader(mainFlags));
  }
  // A stored entry whose CRC is that of the data unless crc is given.
  ArchiveBytes& Stored(const std::string& name, const Bytes& data, uint32_t attributes = 0x20,
                       uint32_t dosTime = 0x2D8F6A2B) {
    archive_test::EntryFields f;
    f.name = archive_test::NameBytes(name);
    f.packedSize = f.unpackedSize = static_cast<uint32_t>(data.size());
    f.dataCrc = Crc32(data.data(), data.size());
    f.attributes = attributes;
    f.dosTime = dosTime;
    return Entry(f, data);
  }
  ArchiveBytes& Folder(const std::string& name, uint32_t dosTime = 0x2D8F6A2B) {
    archive_test::EntryFields f;
    f.flags = 0x00E0;
    f.name = archive_test::NameBytes(name);
    f.attributes = 0x10;
    f.dosTime = dosTime;
    return Entry(f, Bytes());
  }
  ArchiveBytes& Entry(const archive_test::EntryFields& f, const Bytes& data) {
    archive_test::PutBytes(bytes, archive_test::EntryHeader(f));
    archive_test::PutBytes(bytes, data);
    return *this;
  }
  ArchiveBytes& Raw(const Bytes& b) {
    archive_test::PutBytes(bytes, b);
    return *this;
  }
  Bytes End() {
    Bytes all = bytes;
    archive_test::PutBytes(all, archive_test::EndHeader());
    return all;
  }
};

// A scratch folder per test (below the build folder), with the destination "dest" inside,
// and the fake hooks installed over a fresh run record.
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::Run() = RunState();
    SetRunHooks(&hooks);
    UseMessageTable(nullptr);
    scratch = std::make_unique<test_support::ScratchFolder>(
        test_support::TestFileName(""), fs::path(KIV_BINARY_DIR) / "extract_scratch");
    root = scratch->Root();
    fs::create_directories(root / "dest");
    dest = root / "dest";
  }
  void TearDown() override {
    SetRunHooks(nullptr);
    ::Run() = RunState();
    scratch.reset();
  }

  std::string WriteArchive(const Bytes& bytes, const std::string& name = "test.kiv") {
    const fs::path path = root / name;
    WriteAll(path, bytes);
    return path.string();
  }

  // Runs ExtractArchive into dest; returns the exit code (the code EndProcess got when the
  // run ended early; ended tells which).
  int32_t Extract(const std::string& archive, ExtractSettings settings = ExtractSettings()) {
    const std::string destination = dest.string();
    if (settings.destination == nullptr) settings.destination = destination.c_str();
    ended = false;
    try {
      return ExtractArchive(archive.c_str(), settings);
    } catch (const RunEnded& end) {
      ended = true;
      return end.code;
    }
  }

  // A target as the driver names it: the destination with backslashes, then the entry name.
  std::string Target(const std::string& entryName) const {
    std::string text = dest.string();
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text + "\\" + entryName;
  }

  RecordingHooks hooks;
  std::unique_ptr<test_support::ScratchFolder> scratch;
  fs::path root;
  fs::path dest;
  bool ended = false;
};

// SHA-256 of a byte string, as lower-case hex.
inline std::string Sha256Hex(const Bytes& data) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  Bytes m = data;
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<uint8_t>(bits >> (i * 8)));
  auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = (uint32_t(m[off + 4 * i]) << 24) | (uint32_t(m[off + 4 * i + 1]) << 16) |
             (uint32_t(m[off + 4 * i + 2]) << 8) | uint32_t(m[off + 4 * i + 3]);
    }
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (uint32_t v : h) {
    for (int i = 28; i >= 0; i -= 4) out.push_back(hex[(v >> i) & 15]);
  }
  return out;
}

}  // namespace extract_test
