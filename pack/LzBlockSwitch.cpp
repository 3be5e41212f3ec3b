// The LZ encoder's side of an entry that changes between LZ and PPM blocks.
#include "pack/LzEncoder.h"

bool LzEncoder::EndForOtherBlock(std::vector<uint8_t>& out) {
  if (!filterRanges.empty() || !raw.empty() || !segments.empty()) return false;
  bits.SetSink(&out);
  Tokenize(true);
  // The block's tokens go out under the current or new tables; the PPM block header that
  // follows needs the end code and a 1 bit, which LeaveForOtherBlock writes when the decoder
  // holds tables (it always does once tokens were written).
  if (!tokens.empty()) FinishBlock(false);
  LeaveForOtherBlock(out);
  return true;
}
