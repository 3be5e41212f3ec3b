// The LZ format's constant tables (length, distance and short-distance bases and their extra
// bits), written out for the tests independently of the decoder's and encoder's copies, so a
// mistake in those is caught rather than shared.
#pragma once
#include <cstdint>

namespace lzformat {
constexpr uint32_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,   8,   10,  12,  14,  16,  20,
                                      24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint32_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                      2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint32_t kDistanceBase[60] = {
    0,       1,       2,       3,       4,       6,       8,       12,      16,      24,
    32,      48,      64,      96,      128,     192,     256,     384,     512,     768,
    1024,    1536,    2048,    3072,    4096,    6144,    8192,    12288,   16384,   24576,
    32768,   49152,   65536,   98304,   131072,  196608,  262144,  327680,  393216,  458752,
    524288,  589824,  655360,  720896,  786432,  851968,  917504,  983040,  1048576, 1310720,
    1572864, 1835008, 2097152, 2359296, 2621440, 2883584, 3145728, 3407872, 3670016, 3932160};
constexpr uint32_t kDistanceBits[60] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                        5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
                                        11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16,
                                        16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                        18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18};
constexpr uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint32_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
}  // namespace lzformat
