#include "pack/LzHuffmanCode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A package-merge item: a leaf (one symbol's coin) or a package of two items.
struct MergeNode {
  uint64_t weight;
  int32_t leaf;  // index into the sorted symbols, or -1 for a package
  int32_t left;
  int32_t right;
};

}  // namespace

void BuildLimitedCodeLengths(const uint32_t* freq, uint32_t n, uint32_t maxLength,
                             uint8_t* lengths) {
  std::memset(lengths, 0, n);
  std::vector<uint32_t> used;
  for (uint32_t i = 0; i < n; ++i)
    if (freq[i] != 0) used.push_back(i);
  const size_t m = used.size();
  if (m == 0) return;
  if (m == 1) {
    lengths[used[0]] = 1;
    return;
  }
  std::stable_sort(used.begin(), used.end(),
                   [&](uint32_t a, uint32_t b) { return freq[a] < freq[b]; });

  std::vector<MergeNode> nodes;
  nodes.reserve(m * (2 * maxLength + 1));
  std::vector<int32_t> leaves(m);
  for (size_t k = 0; k < m; ++k) {
    nodes.push_back({freq[used[k]], static_cast<int32_t>(k), -1, -1});
    leaves[k] = static_cast<int32_t>(k);
  }
  // Coins of the smallest denomination first; each round packages pairs of the list and
  // merges them with a fresh set of leaves. Only the first 2m - 2 items can ever be chosen.
  const size_t keep = 2 * m - 2;
  std::vector<int32_t> list = leaves;
  std::vector<int32_t> merged;
  for (uint32_t round = 1; round < maxLength; ++round) {
    std::vector<int32_t> packages;
    for (size_t j = 0; j + 1 < list.size(); j += 2) {
      nodes.push_back({nodes[list[j]].weight + nodes[list[j + 1]].weight, -1, list[j], list[j + 1]});
      packages.push_back(static_cast<int32_t>(nodes.size() - 1));
    }
    merged.clear();
    size_t a = 0, b = 0;
    while (merged.size() < keep && (a < leaves.size() || b < packages.size())) {
      if (b >= packages.size() ||
          (a < leaves.size() && nodes[leaves[a]].weight <= nodes[packages[b]].weight)) {
        merged.push_back(leaves[a++]);
      } else {
        merged.push_back(packages[b++]);
      }
    }
    list.swap(merged);
  }
  // Each time a symbol's coin is chosen its code grows by one bit.
  std::vector<uint32_t> depth(m, 0);
  std::vector<int32_t> stack;
  for (size_t j = 0; j < keep && j < list.size(); ++j) {
    stack.push_back(list[j]);
    while (!stack.empty()) {
      const MergeNode& node = nodes[stack.back()];
      stack.pop_back();
      if (node.leaf >= 0) {
        ++depth[node.leaf];
      } else {
        stack.push_back(node.left);
        stack.push_back(node.right);
      }
    }
  }
  for (size_t k = 0; k < m; ++k) lengths[used[k]] = static_cast<uint8_t>(depth[k]);
}

void MakeCanonicalCodes(const uint8_t* lengths, uint32_t n, uint16_t* codes) {
  uint32_t count[16] = {};
  for (uint32_t i = 0; i < n; ++i) ++count[lengths[i] & 15];
  count[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (uint32_t len = 1; len <= 15; ++len) {
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t len = lengths[i] & 15;
    codes[i] = len == 0 ? 0 : static_cast<uint16_t>(next[len]++);
  }
}
