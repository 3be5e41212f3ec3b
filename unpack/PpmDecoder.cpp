#include "unpack/PpmDecoder.h"

bool PpmDecoder::StartBlock(PpmInput& in, int32_t& ppmEscape) {
  input = &in;
  return false;
}

int32_t PpmDecoder::DecodeByte() { return -1; }

void PpmDecoder::ReleaseMemory() { model.Release(); }

bool PpmDecoder::DecodeInMaskedContext() { return false; }
