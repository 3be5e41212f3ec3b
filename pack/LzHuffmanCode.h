// Code lengths from symbol frequencies under a length limit (package-merge, optimal), and the
// canonical codes that the decoder's BuildHuffmanTable assigns to a set of lengths.
#pragma once
#include <cstdint>

// lengths[i] for each of the n symbols: 0 when freq[i] is 0, otherwise 1 to maxLength. A
// single used symbol gets length 1. n is at most 1024 and maxLength 1 to 15, with
// 2^maxLength at least the number of used symbols.
void BuildLimitedCodeLengths(const uint32_t* freq, uint32_t n, uint32_t maxLength,
                             uint8_t* lengths);

// Canonical codes: shorter codes first, equal lengths in symbol order, the first code 0.
// codes[i] is meaningful for lengths[i] 1 to 15.
void MakeCanonicalCodes(const uint8_t* lengths, uint32_t n, uint16_t* codes);
