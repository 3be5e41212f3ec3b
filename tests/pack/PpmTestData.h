// Sample data for the PPM round trips: text, source code, binary records and noise.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ppmtest {

// Xorshift step with shifts 13, 17 and 5 that updates the state in place and returns it; a zero
// state would stay zero, so every seed used below is nonzero.
inline uint32_t NextRandom(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Sentences from a small vocabulary with a skewed word choice.
inline std::vector<uint8_t> Text(size_t size, uint32_t seed = 7) {
  static const char* const words[] = {
      "the",     "of",       "and",     "to",      "in",        "archive", "volume", "is",
      "that",    "for",      "entry",   "with",    "as",        "was",     "on",     "data",
      "stream",  "window",   "decoder", "context", "symbol",    "model",   "order",  "byte",
      "reads",   "writes",   "when",    "which",   "every",     "block",   "after",  "before",
      "cannot",  "memory",   "folder",  "program", "installer", "user",    "dialog", "setup",
      "message", "progress", "through", "between", "extraction", "checksum", "header", "file"};
  const size_t count = sizeof(words) / sizeof(words[0]);
  std::vector<uint8_t> out;
  uint32_t x = seed;
  bool capital = true;
  while (out.size() < size) {
    uint32_t r = NextRandom(x);
    // The product of two values in 0..count-1, divided by count, stays in that range and leans
    // toward small indices: with 48 words, 10 and 24 give 240 / 48 = 5.
    size_t pick = (r % count) * ((r >> 8) % count) / count;  // small indices are likelier
    std::string w = words[pick];
    // Every word is lowercase ASCII, so subtracting 32 gives its capital letter.
    if (capital) w[0] = char(w[0] - 32);
    capital = false;
    out.insert(out.end(), w.begin(), w.end());
    // Bits 20 to 23 pick the separator: one case in 16 ends the sentence, one adds a comma, and
    // the rest add a space; a quarter of sentence ends break the line.
    uint32_t p = (r >> 20) % 16;
    if (p == 0) {
      out.push_back('.');
      out.push_back((r >> 24) % 4 == 0 ? '\n' : ' ');
      capital = true;
    } else if (p == 1) {
      out.push_back(',');
      out.push_back(' ');
    } else {
      out.push_back(' ');
    }
  }
  // The last word usually overshoots, so the result is cut to exactly size bytes, possibly in the
  // middle of a word.
  out.resize(size);
  return out;
}

// Header files from the system, or the project's own sources, or text when neither is there.
inline std::vector<uint8_t> SourceCode(size_t size) {
  static const char* const files[] = {
      "/usr/include/stdio.h",       "/usr/include/stdlib.h",     "/usr/include/string.h",
      "/usr/include/unistd.h",      "/usr/include/fcntl.h",      "/usr/include/signal.h",
      "/usr/include/time.h",        "/usr/include/math.h",       "/usr/include/pthread.h",
      "/usr/include/wchar.h",       "/usr/include/locale.h",     "/usr/include/zlib.h",
      KIV_SOURCE_DIR "/unpack/PpmModel.cpp", KIV_SOURCE_DIR "/unpack/LzDecoder.cpp"};
  std::vector<uint8_t> out;
  // Up to 40 passes read the files again and append them, so a small set still fills size; a pass
  // that adds nothing means no file opened, and the loop stops.
  for (int round = 0; round < 40 && out.size() < size; ++round) {
    size_t before = out.size();
    for (const char* name : files) {
      FILE* f = std::fopen(name, "rb");
      if (!f) continue;
      uint8_t buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
      std::fclose(f);
      if (out.size() >= size) break;
    }
    if (out.size() == before) break;
  }
  // With no readable file, the result is generated text from a different seed.
  if (out.empty()) return Text(size, 99);
  out.resize(size);
  return out;
}

// Records of little-endian counters, small floats, flags and padding, with some noise.
inline std::vector<uint8_t> Binary(size_t size) {
  std::vector<uint8_t> out;
  uint32_t x = 0x9E3779B9u, counter = 1000;
  while (out.size() < size) {
    uint32_t r = NextRandom(x);
    // The counter rises by 1 to 4 per record, so its little-endian bytes change slowly from record
    // to record.
    counter += 1 + (r & 3);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(counter >> (8 * i)));
    // Values are multiples of 0.125 below 125 (r % 1000 = 9 gives 1.125) and are copied in the
    // host's float layout.
    float value = float(r % 1000) / 8.0f;
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    out.insert(out.end(), raw, raw + 4);
    out.push_back(uint8_t(r >> 28));
    out.push_back(0);
    out.push_back(0);
    out.push_back(uint8_t((r >> 12) & 0xFF));
    // When bits 4 to 7 of r are zero, one case in 16, an extra 0xE8 byte shifts the following
    // records off their 12-byte grid.
    if ((r & 0xF0) == 0) out.push_back(0xE8);
  }
  out.resize(size);
  return out;
}

inline std::vector<uint8_t> Noise(size_t size, uint32_t seed = 0xC0FFEE) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed;
  // Each byte takes bits 7 to 14 of a fresh step.
  for (auto& b : out) b = uint8_t(NextRandom(x) >> 7);
  return out;
}

}  // namespace ppmtest
