// The tree's thread hands the parser exactly what the parser would have found itself: each
// position's pair distance and matches, against a tree searched in line, position by
// position. Tiny rings make both sides wait for each other all the time (the thread for room,
// the parser for positions), the parser leaves runs of positions out as it does inside long
// matches, and a stretch of bytes only joins the tree, shallowly, as another block's bytes do.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/pack/PpmTestData.h"
#include "pack/LzTreeFeeder.h"

namespace {

struct Expected {
  uint32_t pairDistance;
  std::vector<LzFoundMatch> matches;
};

constexpr uint32_t kHashBits = 16, kDepth = 48, kTreeLength = 128;

std::vector<uint8_t> Data() {
  // Text with repeats near and far, and a stretch of few symbols, which has many matches
  // at each position.
  std::vector<uint8_t> data = ppmtest::Text(120000, 21);
  std::mt19937 r(5);
  for (int i = 0; i < 60000; ++i) data.push_back(uint8_t('a' + r() % 3));
  data.insert(data.end(), data.begin(), data.begin() + 90000);
  return data;
}

// The stream as the parser meets it: stretches it parses (data arriving in pieces, the last
// one ending the stretch) and one that another block codes, whose bytes only join the tree.
struct Stretch {
  uint64_t end;
  bool insertOnly;
};
constexpr uint32_t kInsertDepth = 8;

std::vector<Expected> SearchInLine(const std::vector<uint8_t>& data, const std::vector<Stretch>& stretches) {
  LzBinaryTree tree;
  EXPECT_TRUE(tree.Allocate(kHashBits, kDepth, kTreeLength));
  std::vector<LzFoundMatch> found(LzBinaryTree::kMaxMatches);
  std::vector<Expected> out(stretches.back().end);
  uint64_t spos = 0;
  for (const Stretch& s : stretches) {
    for (; spos < s.end; ++spos) {
      const uint8_t* p = data.data() + spos;
      const uint32_t avail = static_cast<uint32_t>(std::min<uint64_t>(s.end - spos, kMaxLongMatch));
      const uint32_t maxDist = LzReachableDistance(spos, 0, 0);
      if (s.insertOnly) {
        tree.Insert(p, spos, avail, maxDist, kInsertDepth);
        continue;
      }
      out[spos].pairDistance = avail >= 2 ? tree.PairDistance(p, spos, std::min(maxDist, kMaxShortDistance)) : 0;
      const uint32_t n = tree.FindAndInsert(p, spos, avail, maxDist, found.data());
      out[spos].matches.assign(found.begin(), found.begin() + n);
    }
  }
  return out;
}

TEST(LzTreeFeeder, HandsOverWhatTheTreeFindsInLine) {
  std::vector<uint8_t> data = Data();
  const size_t size = data.size();
  data.resize(size + 16);  // spare bytes the comparisons may read
  const std::vector<Stretch> stretches = {{150000, false}, {200000, true}, {size, false}};
  const std::vector<Expected> expected = SearchInLine(data, stretches);
  struct Rings {
    uint32_t recordBits, matchBits;
  } rings[] = {{6, LzTreeFeeder::kLeastMatchBits},   // positions run out first
               {12, LzTreeFeeder::kLeastMatchBits},  // matches run out first
               {LzTreeFeeder::kRecordBits, LzTreeFeeder::kMatchBits}};
  for (const Rings& ring : rings) {
    LzBinaryTree tree;
    ASSERT_TRUE(tree.Allocate(kHashBits, kDepth, kTreeLength));
    LzTreeFeeder feeder;
    ASSERT_TRUE(feeder.Start(&tree, 0, ring.recordBits, ring.matchBits));
    std::mt19937 r(ring.recordBits);
    uint64_t next = 0;
    size_t mismatches = 0;
    for (const Stretch& stretch : stretches) {
      if (stretch.insertOnly) {
        feeder.InsertOnly({data.data(), 0, 0, stretch.end, stretch.end, kInsertDepth});
        next = stretch.end;
        continue;
      }
      // The data arrives in pieces; the last job takes the stretch to its end.
      for (uint64_t dataEnd = std::min<uint64_t>(stretch.end, next + 40000);;
           dataEnd = std::min<uint64_t>(stretch.end, dataEnd + 70000)) {
        const bool final = dataEnd == stretch.end;
        const uint64_t to = final ? dataEnd : dataEnd - kMaxLongMatch - 8;
        feeder.Advance({data.data(), 0, 0, dataEnd, to});
        while (next < to) {
          if (r() % 8 == 0) {
            next = std::min<uint64_t>(to, next + 1 + r() % 300);
            feeder.Skip(next);
            continue;
          }
          const LzTreeFeeder::Record got = feeder.Take(next);
          const Expected& want = expected[next];
          bool same = got.pairDistance == want.pairDistance && got.count == want.matches.size();
          for (uint32_t k = 0; same && k < got.count; ++k)
            same = got.matches[k].length == want.matches[k].length &&
                   got.matches[k].distance == want.matches[k].distance;
          if (!same && ++mismatches <= 3) ADD_FAILURE() << "position " << next << ", rings " << ring.recordBits;
          ++next;
        }
        if (final) break;
      }
    }
    feeder.Sync();
    EXPECT_EQ(0u, mismatches) << "rings " << ring.recordBits << "/" << ring.matchBits;
  }
}

}  // namespace
