// With no filter forced, the x86 filter runs on the code sections of an executable only: a
// real x86 library packs smaller than without it and decodes to its bytes; text gets no
// filter record.
#include <gtest/gtest.h>

#include <vector>

#include "tests/pack/LzTestSupport.h"
#include "pack/CodeSections.h"
#include "pack/LzEncoder.h"

namespace {

struct Packed {
  std::vector<uint8_t> bytes;
  uint64_t records;
};

Packed Pack(const std::vector<uint8_t>& data, bool autoFilters) {
  LzEncodeOptions options;
  options.level = 3;
  options.autoFilters = autoFilters;
  LzEncoder encoder(options);
  Packed p;
  EXPECT_TRUE(EncodeLzEntry(encoder, data.data(), data.size(), false, p.bytes));
  p.records = encoder.Stats().filterRecords;
  return p;
}

TEST(LzAutoFilter, CodeSectionsOfAnExecutableOnly) {
  const std::vector<uint8_t> code = lzenc::X86Code(3u << 20);
  const std::vector<FileRange> ranges = FindX86CodeRanges(code.data(), code.size(), code.size());
  if (ranges.empty()) GTEST_SKIP() << "no x86 executable on this machine";
  const Packed with = Pack(code, true);
  const Packed without = Pack(code, false);
  EXPECT_GT(with.records, 0u);
  EXPECT_EQ(0u, without.records);
  EXPECT_LT(with.bytes.size(), without.bytes.size());
  lzenc::DecoderRun run;
  EXPECT_TRUE(run.Entry(with.bytes, code.size(), false) == code);

  const std::vector<uint8_t> text = ppmtest::Text(500000, 5);
  EXPECT_EQ(0u, Pack(text, true).records);
}

}  // namespace
