// Key derivation against OpenSSL's SHA-1 hashing the same number of bytes, and AES-128-CBC
// decryption (with AES instructions and with our tables) against OpenSSL's EVP on the same
// buffer. Targets: derivation within 2x of the SHA-1 time; decryption at least 0.5x OpenSSL
// with instructions and at least 150 MB/s with tables.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "crypt/Aes128.h"
#include "crypt/KeyDerivation.h"
#include "crypt/Sha1.h"

namespace {

constexpr char kPassword[] = "password";  // 16 bytes as UTF-16, 24 with the salt
const uint8_t kSalt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr size_t kSeedLength = 2 * (sizeof kPassword - 1) + sizeof kSalt;
constexpr size_t kDerivationBytes = size_t{kKeyDerivationRounds} * (kSeedLength + 3);
constexpr size_t kCipherBuffer = 16 << 20;

std::vector<uint8_t> Random(size_t n) {
  std::vector<uint8_t> v(n);
  std::mt19937_64 gen(777);
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint64_t r = gen();
    std::memcpy(&v[i], &r, 8);
  }
  return v;
}

void BM_DeriveKey_Ours(benchmark::State& state) {
  Sha1UseHardware(state.range(0) != 0);
  uint8_t key[16], iv[16];
  for (auto _ : state) {
    ComputeDerivedKey(kPassword, kSalt, true, key, iv);
    benchmark::DoNotOptimize(key);
  }
  Sha1UseHardware(true);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDerivationBytes));
  state.SetLabel(state.range(0) != 0 && Sha1HardwareAvailable() ? "SHA instructions" : "portable");
}

// The older archives' variant with a seed past one block (the literal, changing form).
void BM_DeriveKey_OursLongSeedVariant(benchmark::State& state) {
  const char* password = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
  uint8_t key[16], iv[16];
  for (auto _ : state) {
    ComputeDerivedKey(password, kSalt, false, key, iv);
    benchmark::DoNotOptimize(key);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kKeyDerivationRounds) * (128 + 3));
}

void BM_DeriveKey_OpenSslSha1SameBytes(benchmark::State& state) {
  const std::vector<uint8_t> data = Random(kDerivationBytes);
  uint8_t digest[SHA_DIGEST_LENGTH];
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, nullptr, EVP_sha1(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDerivationBytes));
}

void BM_AesCbc_Ours(benchmark::State& state) {
  const bool hardware = state.range(0) != 0;
  if (hardware && !AesHardwareAvailable()) {
    state.SkipWithError("no AES instructions");
    return;
  }
  AesUseHardware(hardware);
  std::vector<uint8_t> data = Random(kCipherBuffer);
  const std::vector<uint8_t> key = Random(32);
  Aes128 aes;
  AesInitDecrypt(aes, key.data(), key.data() + 16);
  for (auto _ : state) {
    // Decrypting the result again keeps the work the same and the buffer changing.
    AesDecryptCbc(aes, data.data(), data.size());
    benchmark::ClobberMemory();
  }
  AesUseHardware(true);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.SetLabel(hardware ? "AES instructions" : "tables");
}

void BM_AesCbc_OpenSslEvp(benchmark::State& state) {
  std::vector<uint8_t> data = Random(kCipherBuffer);
  std::vector<uint8_t> out(kCipherBuffer + 16);
  const std::vector<uint8_t> key = Random(32);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), key.data() + 16);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  for (auto _ : state) {
    int n = 0;
    EVP_DecryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

}  // namespace

BENCHMARK(BM_DeriveKey_Ours)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveKey_OursLongSeedVariant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveKey_OpenSslSha1SameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCbc_Ours)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCbc_OpenSslEvp)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
