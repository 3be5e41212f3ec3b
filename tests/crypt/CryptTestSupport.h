// Hex helpers for the cryptography tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace crypt_test {

// Reads two hex digits at a time; a trailing odd digit is dropped, and a pair with no leading hex
// digit makes std::stoi throw.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  // A 32-bit xorshift generator; each output byte is the top 8 bits of the state, so a seed always
  // gives the same bytes.
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

}  // namespace crypt_test
