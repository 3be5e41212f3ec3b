// The start dialog's progress bar shows a percentage of done over total.
#pragma once
#include <cstdint>

// Percent of done in total, rounded down: 0 for an empty total, 100 once done passes total.
// Above 1000000 both are divided by 256 first, so that done * 100 fits 32 bits. Both limits
// are judged on the counts as given: a total below 256 that the division would make 0 must
// not send a bar that is past its end back to 0.
constexpr uint32_t ToPercent(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  if (done > total) return 100;
  if (done > 1000000) {
    done /= 256;
    total /= 256;
  }
  return done * 100 / total;
}

static_assert(ToPercent(1000000, 1000000) == 100, "done * 100 fits 32 bits below the division");
static_assert(ToPercent(0xFFFFFFFFu, 0xFFFFFFFFu) == 100, "done / 256 * 100 fits 32 bits");

// The percentage of 64-bit counts: both are shifted right together until the total fits 32
// bits, so that files past 4 GiB move the bar as smaller ones do; done past a total is 100.
constexpr uint32_t ToPercentOf(uint64_t done, uint64_t total) {
  if (total > 0 && done >= total) return 100;
  while (total > 0xFFFFFFFFu) {
    total >>= 8;
    done >>= 8;
  }
  return ToPercent(done > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(done),
                   static_cast<uint32_t>(total));
}
