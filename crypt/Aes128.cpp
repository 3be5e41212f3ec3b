/*
 * Implements AES-128 over tables computed at run time. BuildAesTables fills the shared aesTables,
 * and AesDecryptCbcTables alone does not call it, so it relies on AesInitDecrypt having run first.
 * AesExpandKey gives the 11 forward round keys. AesInitDecrypt turns them into the equivalent
 * inverse form, which the decryptor walks one column word at a time; the encryptor instead applies
 * SubBytes, ShiftRows and MixColumns byte by byte. Both CBC routines work in place on whole
 * 16-byte blocks, leave any tail untouched and store the chaining value back, so that consecutive
 * calls continue one stream.
 */
#include "crypt/Aes128.h"

#include <cstring>
#include "crypt/AesTables.h"
#include "crypt/SecureWipe.h"

// It has static storage, so it starts zeroed and built is false until BuildAesTables finishes.
AesTables aesTables;

namespace {

// n must be 1..31; a shift by 32 is undefined, which is why callers handle k == 0 apart.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Multiplies by 2 in GF(2^8) and reduces by 0x1B when the top bit falls out: 0x57 gives 0xAE, and
// 0x80 gives 0x1B.
uint8_t Times2(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

}  // namespace

void BuildAesTables() {
  AesTables& t = aesTables;
  // Returns at once on later calls; the first call fills every table before it sets built.
  if (t.built) return;
  // Exponents and logarithms of GF(2^8) with generator 3, reduction polynomial 0x11B.
  uint8_t exp[256], log[256];
  uint8_t x = 1;
  for (int i = 0; i < 256; ++i) {
    exp[i] = x;
    log[x] = static_cast<uint8_t>(i);
    // x ^ 2x is x * 3, so exp[i] = 3^i. The powers cycle with period 255, which is why both
    // lookups below reduce modulo 255.
    x = static_cast<uint8_t>(x ^ Times2(x));  // x * 3
  }
  log[1] = 0;  // 3^255 = 1 overwrote it
  auto multiply = [&](uint8_t a, uint8_t b) -> uint8_t {
    // log[0] is never set, so zero must be caught before it is looked up.
    if (a == 0 || b == 0) return 0;
    return exp[(log[a] + log[b]) % 255];
  };
  for (int i = 0; i < 256; ++i) {
    // Multiplicative inverse, then the affine transform with constant 0x63.
    const uint8_t inverse = i == 0 ? 0 : exp[(255 - log[i]) % 255];
    uint8_t s = inverse;
    uint8_t r = inverse;
    // The affine map XORs the inverse with its four left rotations by 1 to 4 bits.
    for (int k = 0; k < 4; ++k) {
      r = static_cast<uint8_t>((r << 1) | (r >> 7));
      s ^= r;
    }
    s ^= 0x63;
    t.sbox[i] = s;
    // Each S-box value is a distinct byte, so this fills the whole inverse table.
    t.inverseSbox[s] = static_cast<uint8_t>(i);
  }
  uint8_t rc = 1;
  // Holds 1, 2, 4 and so on; the key schedule reads only the first 10.
  for (int i = 0; i < 30; ++i) {
    t.roundConstants[i] = rc;
    rc = Times2(rc);
  }
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    const uint8_t y = t.inverseSbox[i];
    // One InvSubBytes output byte spread down a column by the InvMixColumns coefficients 0E, 09,
    // 0D, 0B, with row r in bits 8r..8r+7.
    const uint32_t dec = static_cast<uint32_t>(multiply(y, 0x0E)) |
                         (static_cast<uint32_t>(multiply(y, 0x09)) << 8) |
                         (static_cast<uint32_t>(multiply(y, 0x0D)) << 16) |
                         (static_cast<uint32_t>(multiply(y, 0x0B)) << 24);
    const uint32_t key = static_cast<uint32_t>(multiply(v, 0x0E)) |
                         (static_cast<uint32_t>(multiply(v, 0x09)) << 8) |
                         (static_cast<uint32_t>(multiply(v, 0x0D)) << 16) |
                         (static_cast<uint32_t>(multiply(v, 0x0B)) << 24);
    for (int k = 0; k < 4; ++k) {
      // The rotation moves the same products to the rows seen by an input byte in row k.
      t.decrypt[k][i] = k == 0 ? dec : Rotl(dec, 8 * k);
      t.convertKey[k][i] = k == 0 ? key : Rotl(key, 8 * k);
    }
  }
  t.built = true;
}

void AesExpandKey(const uint8_t key[16], uint8_t roundKeys[11][16]) {
  BuildAesTables();
  const AesTables& t = aesTables;
  std::memcpy(roundKeys[0], key, 16);
  // Word i sits at roundKeys[i / 4][4 * (i % 4)] and is built from words i - 1 and i - 4. For
  // example, i = 4 uses roundConstants[0] = 1, and i = 40 uses roundConstants[9].
  for (int i = 4; i < 44; ++i) {
    const uint8_t* prev = &roundKeys[(i - 1) / 4][4 * ((i - 1) % 4)];
    uint8_t temp[4] = {prev[0], prev[1], prev[2], prev[3]};
    if (i % 4 == 0) {
      // RotWord, SubWord, round constant.
      const uint8_t first = temp[0];
      temp[0] = static_cast<uint8_t>(t.sbox[temp[1]] ^ t.roundConstants[i / 4 - 1]);
      temp[1] = t.sbox[temp[2]];
      temp[2] = t.sbox[temp[3]];
      temp[3] = t.sbox[first];
    }
    const uint8_t* back = &roundKeys[(i - 4) / 4][4 * ((i - 4) % 4)];
    uint8_t* out = &roundKeys[i / 4][4 * (i % 4)];
    for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(back[b] ^ temp[b]);
  }
}

void AesInitDecrypt(Aes128& aes, const uint8_t key[16], const uint8_t iv[16]) {
  BuildAesTables();
  const AesTables& t = aesTables;
  uint8_t forward[11][16];
  AesExpandKey(key, forward);
  // The decryption schedule runs backwards, so the last forward key comes first and the cipher key
  // last.
  std::memcpy(aes.roundKeys[0], forward[10], 16);
  for (int r = 1; r < 10; ++r) {
    for (int c = 0; c < 4; ++c) {
      const uint8_t* w = &forward[10 - r][4 * c];
      // Summing the four convertKey lookups applies InvMixColumns to the column, so that middle
      // rounds can add the key after their own InvMixColumns.
      AesStoreWord(&aes.roundKeys[r][4 * c], t.convertKey[0][w[0]] ^ t.convertKey[1][w[1]] ^
                                                 t.convertKey[2][w[2]] ^ t.convertKey[3][w[3]]);
    }
  }
  std::memcpy(aes.roundKeys[10], forward[0], 16);
  std::memcpy(aes.chain, iv, 16);
  aes.decrypting = 1;
  SecureWipe(forward, sizeof forward);
}

size_t AesDecryptCbcTables(Aes128& aes, uint8_t* data, size_t length) {
  const AesTables& t = aesTables;
  const size_t whole = length / 16 * 16;
  uint32_t rk[44];
  // Round key word i lands at rk[i], so round r uses rk[4r..4r+3].
  for (int i = 0; i < 44; ++i) rk[i] = AesLoadWord(&aes.roundKeys[i / 4][4 * (i % 4)]);
  uint32_t chain[4];
  for (int c = 0; c < 4; ++c) chain[c] = AesLoadWord(aes.chain + 4 * c);
  const uint32_t (&d0)[256] = t.decrypt[0];
  const uint32_t (&d1)[256] = t.decrypt[1];
  const uint32_t (&d2)[256] = t.decrypt[2];
  const uint32_t (&d3)[256] = t.decrypt[3];
  const uint8_t* inv = t.inverseSbox;
  for (size_t at = 0; at < whole; at += 16) {
    uint8_t* block = data + at;
    // The cipher words are kept because the block is overwritten in place, and they become the
    // next chaining value.
    uint32_t c0 = AesLoadWord(block), c1 = AesLoadWord(block + 4);
    uint32_t c2 = AesLoadWord(block + 8), c3 = AesLoadWord(block + 12);
    uint32_t s0 = c0 ^ rk[0], s1 = c1 ^ rk[1], s2 = c2 ^ rk[2], s3 = c3 ^ rk[3];
    for (int r = 1; r < 10; ++r) {
      // InvShiftRows: row k of output column c comes from column c - k.
      const uint32_t* k = rk + 4 * r;
      const uint32_t t0 = d0[s0 & 0xFF] ^ d1[(s3 >> 8) & 0xFF] ^ d2[(s2 >> 16) & 0xFF] ^ d3[s1 >> 24] ^ k[0];
      const uint32_t t1 = d0[s1 & 0xFF] ^ d1[(s0 >> 8) & 0xFF] ^ d2[(s3 >> 16) & 0xFF] ^ d3[s2 >> 24] ^ k[1];
      const uint32_t t2 = d0[s2 & 0xFF] ^ d1[(s1 >> 8) & 0xFF] ^ d2[(s0 >> 16) & 0xFF] ^ d3[s3 >> 24] ^ k[2];
      const uint32_t t3 = d0[s3 & 0xFF] ^ d1[(s2 >> 8) & 0xFF] ^ d2[(s1 >> 16) & 0xFF] ^ d3[s0 >> 24] ^ k[3];
      s0 = t0;
      s1 = t1;
      s2 = t2;
      s3 = t3;
    }
    // The last round has no InvMixColumns, so it uses the bare inverse S-box with the same row
    // shifts and then adds the original key.
    const uint32_t* k = rk + 40;
    const uint32_t p0 = (static_cast<uint32_t>(inv[s0 & 0xFF]) | (static_cast<uint32_t>(inv[(s3 >> 8) & 0xFF]) << 8) |
                         (static_cast<uint32_t>(inv[(s2 >> 16) & 0xFF]) << 16) | (static_cast<uint32_t>(inv[s1 >> 24]) << 24)) ^ k[0];
    const uint32_t p1 = (static_cast<uint32_t>(inv[s1 & 0xFF]) | (static_cast<uint32_t>(inv[(s0 >> 8) & 0xFF]) << 8) |
                         (static_cast<uint32_t>(inv[(s3 >> 16) & 0xFF]) << 16) | (static_cast<uint32_t>(inv[s2 >> 24]) << 24)) ^ k[1];
    const uint32_t p2 = (static_cast<uint32_t>(inv[s2 & 0xFF]) | (static_cast<uint32_t>(inv[(s1 >> 8) & 0xFF]) << 8) |
                         (static_cast<uint32_t>(inv[(s0 >> 16) & 0xFF]) << 16) | (static_cast<uint32_t>(inv[s3 >> 24]) << 24)) ^ k[2];
    const uint32_t p3 = (static_cast<uint32_t>(inv[s3 & 0xFF]) | (static_cast<uint32_t>(inv[(s2 >> 8) & 0xFF]) << 8) |
                         (static_cast<uint32_t>(inv[(s1 >> 16) & 0xFF]) << 16) | (static_cast<uint32_t>(inv[s0 >> 24]) << 24)) ^ k[3];
    AesStoreWord(block, p0 ^ chain[0]);
    AesStoreWord(block + 4, p1 ^ chain[1]);
    AesStoreWord(block + 8, p2 ^ chain[2]);
    AesStoreWord(block + 12, p3 ^ chain[3]);
    chain[0] = c0;
    chain[1] = c1;
    chain[2] = c2;
    chain[3] = c3;
  }
  // Saving the chain lets the next call go on with the following block.
  for (int c = 0; c < 4; ++c) AesStoreWord(aes.chain + 4 * c, chain[c]);
  SecureWipe(rk, sizeof rk);
  return whole;
}

void AesEncryptBlockExpanded(const uint8_t roundKeys[11][16], const uint8_t in[16], uint8_t out[16]) {
  BuildAesTables();
  const AesTables& t = aesTables;
  uint8_t s[16];
  // The state is column-major: s[4c + k] is row k of column c.
  for (int i = 0; i < 16; ++i) s[i] = static_cast<uint8_t>(in[i] ^ roundKeys[0][i]);
  for (int r = 1; r <= 10; ++r) {
    uint8_t n[16];
    // SubBytes and ShiftRows: row k of column c comes from column c + k.
    for (int c = 0; c < 4; ++c) {
      // n is filled from s and copied back only at the end, which lets in and out point to the
      // same block.
      for (int k = 0; k < 4; ++k) n[4 * c + k] = t.sbox[s[4 * ((c + k) & 3) + k]];
    }
    if (r < 10) {
      for (int c = 0; c < 4; ++c) {
        const uint8_t a0 = n[4 * c], a1 = n[4 * c + 1], a2 = n[4 * c + 2], a3 = n[4 * c + 3];
        const uint8_t all = static_cast<uint8_t>(a0 ^ a1 ^ a2 ^ a3);
        // a0 ^ all ^ 2(a0 ^ a1) works out to 2a0 + 3a1 + a2 + a3, the MixColumns row, without any
        // table.
        n[4 * c] = static_cast<uint8_t>(a0 ^ all ^ Times2(static_cast<uint8_t>(a0 ^ a1)));
        n[4 * c + 1] = static_cast<uint8_t>(a1 ^ all ^ Times2(static_cast<uint8_t>(a1 ^ a2)));
        n[4 * c + 2] = static_cast<uint8_t>(a2 ^ all ^ Times2(static_cast<uint8_t>(a2 ^ a3)));
        n[4 * c + 3] = static_cast<uint8_t>(a3 ^ all ^ Times2(static_cast<uint8_t>(a3 ^ a0)));
      }
    }
    for (int i = 0; i < 16; ++i) s[i] = static_cast<uint8_t>(n[i] ^ roundKeys[r][i]);
  }
  std::memcpy(out, s, 16);
  SecureWipe(s, sizeof s);
}

void AesEncryptBlock(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]) {
  uint8_t roundKeys[11][16];
  AesExpandKey(key, roundKeys);
  AesEncryptBlockExpanded(roundKeys, in, out);
  SecureWipe(roundKeys, sizeof roundKeys);
}

void AesInitEncrypt(AesEncryptor& aes, const uint8_t key[16], const uint8_t iv[16]) {
  AesExpandKey(key, aes.roundKeys);
  std::memcpy(aes.chain, iv, 16);
}

size_t AesEncryptCbc(AesEncryptor& aes, uint8_t* data, size_t length) {
  const size_t whole = length / 16 * 16;
  for (size_t at = 0; at < whole; at += 16) {
    uint8_t* block = data + at;
    // The block is XORed with the previous cipher block, or the IV for the first, and then
    // encrypted.
    for (int i = 0; i < 16; ++i) block[i] = static_cast<uint8_t>(block[i] ^ aes.chain[i]);
    AesEncryptBlockExpanded(aes.roundKeys, block, block);
    std::memcpy(aes.chain, block, 16);
  }
  return whole;
}
