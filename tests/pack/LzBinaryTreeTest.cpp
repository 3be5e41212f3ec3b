// The best level's binary-tree match finder against a brute-force search: every reported match
// is real and exactly as long as the bytes agree (up to the tree's length), lengths and
// distances grow, and the longest match of 4 bytes or more within the distance limit is always
// found. Cases:
// runs, periodic text, small alphabets, a distance limit, positions left out of the tree, and
// positions where the stored values move their origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pack/PpmTestData.h"
#include "pack/LzBinaryTree.h"

namespace {

struct TreeCase {
  const char* name;
  std::vector<uint8_t> data;
  uint32_t treeLength;
  uint32_t maxDist;     // 0: every earlier position
  uint64_t firstPos;    // stream position of data[0]
  uint32_t skipEvery;   // every n-th position is not inserted (0: none)
};

std::vector<uint8_t> Alphabet(size_t n, uint32_t letters, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (auto& b : v) b = uint8_t('a' + ppmtest::NextRandom(x) % letters);
  return v;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<TreeCase> Cases() {
  std::vector<TreeCase> cases;
  cases.push_back({"one byte run", std::vector<uint8_t>(600, 'z'), 16, 0, 0, 0});
  cases.push_back({"period three", Bytes(std::string(300, ' ') + "abcabcabdabcabcabcabdxabcab"), 8, 0, 0, 0});
  std::string text;
  for (int i = 0; i < 40; ++i) text += "the cat sat on the mat; the rat sat on the cat. " + std::to_string(i * 7);
  cases.push_back({"repeated text", Bytes(text), 24, 0, 5, 0});
  cases.push_back({"two letters", Alphabet(3000, 2, 11), 12, 0, 0, 0});
  cases.push_back({"four letters, near limit", Alphabet(3000, 4, 12), 10, 37, 0, 0});
  cases.push_back({"four letters, some left out", Alphabet(3000, 4, 13), 10, 0, 0, 3});
  cases.push_back({"origin moves", Alphabet(2500, 3, 14), 9, 0, 0xC0000000ull - 1200, 0});
  cases.push_back({"records", ppmtest::Binary(4000), 32, 0, 77, 0});
  return cases;
}

TEST(LzBinaryTree, MatchesAgreeWithABruteForceSearch) {
  for (const TreeCase& c : Cases()) {
    LzBinaryTree tree;
    ASSERT_TRUE(tree.Allocate(12, 100000, c.treeLength)) << c.name;
    std::vector<uint8_t> buf = c.data;
    buf.resize(buf.size() + 16, 0);  // the spare bytes the finder may read
    const uint8_t* base = buf.data();
    const size_t n = c.data.size();
    std::vector<bool> inserted(n, false);
    std::vector<LzFoundMatch> out(LzBinaryTree::kMaxMatches);
    size_t found = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t avail = static_cast<uint32_t>(n - i);
      const uint32_t maxDist = c.maxDist != 0 ? std::min<uint32_t>(c.maxDist, uint32_t(i)) : uint32_t(i);
      if (c.skipEvery != 0 && i % c.skipEvery == 1) continue;
      const uint32_t count = tree.FindAndInsert(base + i, c.firstPos + i, avail, maxDist, out.data());
      inserted[i] = avail >= c.treeLength;
      const uint32_t limit = std::min(avail, c.treeLength);
      // The longest match among the positions in the tree, by brute force.
      uint32_t longest = 0;
      for (size_t d = 1; d <= maxDist; ++d) {
        if (!inserted[i - d]) continue;
        uint32_t l = 0;
        while (l < limit && base[i + l] == base[i - d + l]) ++l;
        longest = std::max(longest, l);
      }
      const std::string at = std::string(c.name) + " at " + std::to_string(i);
      uint32_t previousLen = 0, previousD = 0;
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t len = out[k].length, d = out[k].distance;
        ASSERT_TRUE(d >= 1 && d <= maxDist) << at;
        uint32_t real = 0;
        while (real < limit && base[i + real] == base[i - d + real]) ++real;
        EXPECT_EQ(real, len) << at << " distance " << d;
        EXPECT_GE(len, 3u) << at;
        EXPECT_GT(len, previousLen) << at;
        EXPECT_GT(d, previousD) << at;
        previousLen = len;
        previousD = d;
      }
      if (longest >= 4) {
        // Four bytes or more: the tree of the 4-byte hash holds every such position.
        ASSERT_GT(count, 0u) << at;
        EXPECT_EQ(longest, out[count - 1].length) << at;
        ++found;
      } else {
        // Three bytes come only from the 3-byte head (which another string may have taken),
        // possibly of a position left out of the tree.
        EXPECT_LE(count, 1u) << at;
      }
    }
    EXPECT_GT(found, n / 10) << c.name;  // the cases are made of matches
  }
}

TEST(LzBinaryTree, PairDistanceIsTheLatestPairWithinTheLimit) {
  LzBinaryTree tree;
  ASSERT_TRUE(tree.Allocate(12, 16, 8));
  const std::vector<uint8_t> data = Bytes("xyabxyzzxy......................");
  std::vector<LzFoundMatch> out(LzBinaryTree::kMaxMatches);
  for (size_t i = 0; i < 8; ++i)
    tree.FindAndInsert(data.data() + i, 100 + i, uint32_t(data.size() - i), uint32_t(i), out.data());
  EXPECT_EQ(4u, tree.PairDistance(data.data() + 8, 108, 8));  // "xy" at 4, not at 0
  EXPECT_EQ(0u, tree.PairDistance(data.data() + 8, 108, 3));  // beyond the limit
  EXPECT_EQ(0u, tree.PairDistance(data.data() + 10, 110, 10));  // ".." never seen
}

}  // namespace
