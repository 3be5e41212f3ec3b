// The best level's parser. Positions are taken in chunks; in each, every position's matches
// (the repeat distances of the path that reaches it, the binary tree's matches of growing
// length, two bytes at a short distance) are priced at every usable length, and so is a match
// followed by one literal and the same distance again; the cheapest path to the chunk's end
// is kept. Prices come from the recent symbol counts (LearnCosts, after every chunk), or from
// the code lengths of the block before until there are enough of them. A match of niceLength
// or more ends the chunk at once: long repeats need no search inside them.
#include <algorithm>
#include <cstring>

#include "pack/LzCodeShapes.h"
#include "pack/LzEncoder.h"

namespace {
constexpr size_t kOptimalChunk = 4096;
constexpr uint32_t kUnreached = UINT32_MAX;
}  // namespace

void LzEncoder::AdvanceFeeder(bool final) {
  // Without the entry's end, the thread stops where every position it searches still has
  // its longest match and the comparison's spare bytes within the data.
  constexpr size_t kAhead = kMaxLongMatch + 8;
  static_assert(kAhead <= kLookahead, "the parser never waits for a position the thread may not search");
  const size_t to = final ? end : (end > kAhead ? end - kAhead : 0);
  feeder->Advance({history.get(), historyBase, entryStart, historyBase + end, historyBase + to});
}

void LzEncoder::TokenizeOptimal(bool final) {
  const size_t limit = final ? end : (end > kLookahead ? end - kLookahead : 0);
  if (feeder) AdvanceFeeder(final);
  while (pos < limit) {
    const uint64_t spos = historyBase + pos;
    if (!segments.empty() && segments.front().start == spos) {
      EmitFilterRecord(segments.front());
      segments.pop_front();
    }
    // A match may not run over the start of a filtered block: the chunk ends there.
    size_t chunkEnd = std::min(limit, pos + kOptimalChunk);
    if (!segments.empty() && segments.front().start - historyBase < chunkEnd)
      chunkEnd = static_cast<size_t>(segments.front().start - historyBase);
    const size_t firstToken = tokens.size();
    ParseChunk(chunkEnd);
    if (learnCosts) LearnCosts(firstToken);
    if (tokens.size() >= blockTokens) FinishBlock(false);
  }
}

// Matches at `index` of growing length, nearest first for each length: two bytes at a
// short distance, then the hash chain's. Lengths stay within maxLength.
void LzEncoder::FindMatches(size_t index, uint32_t maxLength, std::vector<Match>& out) {
  out.clear();
  if (useTree) {
    FindTreeMatches(index, maxLength, out);
    return;
  }
  const uint8_t* p = history.get() + index;
  const uint64_t spos = historyBase + index;
  const uint64_t reachable = entryStart > historyBase ? spos - entryStart : index;
  const uint32_t maxDist = static_cast<uint32_t>(std::min<uint64_t>(kMaxDistance, reachable));
  if (maxDist == 0 || maxLength < 2) return;
  const uint32_t pos32 = static_cast<uint32_t>(spos);
  uint32_t bestLen = 2;
  if (useShortPairs) {
    const uint32_t d = pos32 - matchFinder.LastPair(p);
    if (d >= 1 && d <= kMaxShortDistance && d <= maxDist && p[-int32_t(d)] == p[0] && p[1 - int32_t(d)] == p[1])
      out.push_back({2, d});
  }
  if (maxLength < 3 || index + 3 > end) return;
  uint32_t cand = matchFinder.Head(p);
  uint32_t previousD = 0;
  for (uint32_t depth = chainDepth; depth > 0; --depth) {
    const uint32_t d = pos32 - cand;
    if (d <= previousD || d > maxDist) break;
    previousD = d;
    const uint32_t next = matchFinder.Link(cand);
    const uint8_t* q = p - d;
    if (q[bestLen] == p[bestLen] && q[0] == p[0] && q[1] == p[1] && q[2] == p[2]) {
      const uint32_t bonus = DistanceBonus(d);
      const uint32_t limit = std::min(maxLength, kMaxCodedMatch + bonus);
      const uint32_t len = CommonLength(p, q, limit);
      if (len > bestLen && len >= 3 + bonus) {
        out.push_back({len, d});
        bestLen = len;
        if (len >= niceLength || len >= limit) break;
        if (len >= goodLength && depth > chainDepth / 4) depth = chainDepth / 4 + 1;
      }
    }
    cand = next;
  }
}

// The binary tree's matches at `index` (which joins the tree), after two bytes at a short
// distance; lengths stay within maxLength and what a long match at their distance can code.
void LzEncoder::FindTreeMatches(size_t index, uint32_t maxLength, std::vector<Match>& out) {
  const uint8_t* p = history.get() + index;
  const uint64_t spos = historyBase + index;
  const uint32_t maxDist = MaxDistanceAt(index);
  const uint32_t avail = static_cast<uint32_t>(std::min<size_t>(end - index, kMaxLongMatch));
  const bool wantPair = useShortPairs && maxLength >= 2 && avail >= 2;
  uint32_t pairDistance = 0;
  uint32_t n = 0;
  const LzFoundMatch* list = nullptr;
  if (feeder) {
    const LzTreeFeeder::Record record = feeder->Take(spos);
    pairDistance = record.pairDistance;
    n = record.count;
    list = record.matches;
  } else {
    if (found.size() < LzBinaryTree::kMaxMatches) found.resize(LzBinaryTree::kMaxMatches);
    if (wantPair) pairDistance = tree.PairDistance(p, spos, std::min(maxDist, kMaxShortDistance));
    n = tree.FindAndInsert(p, spos, avail, maxDist, found.data());
    list = found.data();
  }
  if (insertedTo <= index) insertedTo = index + 1;
  if (wantPair && pairDistance != 0) out.push_back({2, pairDistance});
  if (maxLength < 2) {
    out.clear();
    return;
  }
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t d = list[k].distance;
    const uint32_t limit = std::min(maxLength, kMaxCodedMatch + DistanceBonus(d));
    uint32_t len = std::min(list[k].length, limit);
    // The tree compares no further than its own length; the match may go on.
    if (len == tree.TreeLength() && len < limit) len += CommonLength(p + len, p + len - d, limit - len);
    if (len < 3 + DistanceBonus(d)) continue;
    if (!out.empty() && len <= out.back().length) continue;
    out.push_back({len, d});
    if (len == maxLength) break;
  }
}

// The decoder's distances and last match after a match of len bytes at distance d.
LzEncoder::PathState LzEncoder::AfterMatch(PathState s, uint32_t len, uint32_t d) {
  if (s.lastLength != 0 && d == s.lastDistance && len == s.lastLength) return s;
  uint32_t k = 0;
  while (k < 4 && (len > kMaxRepeatMatch || s.reps[k] != d)) ++k;
  if (k == 4) k = 3;
  for (; k > 0; --k) s.reps[k] = s.reps[k - 1];
  s.reps[0] = d;
  s.lastDistance = d;
  s.lastLength = len;
  return s;
}

void LzEncoder::ParseChunk(size_t chunkEnd) {
  size_t last = chunkEnd - pos;
  nodes.resize(last + 1);
  for (size_t i = 1; i <= last; ++i) nodes[i].cost = kUnreached;
  ParseNode& first = nodes[0];
  first.cost = 0;
  first.length = 0;
  first.state = {{oldDistances[0], oldDistances[1], oldDistances[2], oldDistances[3]},
                 lastDistance, lastLength};
  const uint8_t* base = history.get();
  const uint64_t reachableBase = entryStart > historyBase ? entryStart - historyBase : 0;

  for (size_t i = 0; i < last; ++i) {
    ParseNode& node = nodes[i];
    if (i > 0) {
      // The state this node's step leaves, as EmitMatch will update it.
      const ParseNode& prev = nodes[node.from];
      node.state = prev.state;
      if (node.length != 0) node.state = AfterMatch(node.state, node.length, node.distance);
      if (node.repLength != 0) node.state = AfterMatch(node.state, node.repLength, node.distance);
    }
    const size_t at = pos + i;
    InsertUpTo(at);
    const uint8_t* p = base + at;
    const uint32_t cost = node.cost;
    auto relax = [&](size_t j, uint32_t c, uint32_t len, uint32_t d) {
      ParseNode& target = nodes[j];
      if (c < target.cost) {
        target.cost = c;
        target.from = static_cast<uint32_t>(i);
        target.length = len;
        target.distance = d;
        target.repLength = 0;
      }
    };
    // A match of len at d, a literal, then the same distance again for as long as it goes.
    auto relaxMatchLiteralRepeat = [&](uint32_t len, uint32_t d, uint32_t matchCost) {
      const size_t after = i + len + 1;
      if (after + 2 > last) return;
      const uint8_t* r = p + len + 1;
      if (r[0] != r[-int32_t(d)] || r[1] != r[1 - int32_t(d)]) return;
      const uint32_t len2 = CommonLength(r, r - d, static_cast<uint32_t>(
                                                     std::min<size_t>(last - after, kMaxRepeatMatch)));
      const uint32_t c = cost + matchCost + costs.main[p[len]] +
                         static_cast<uint32_t>(PriceMatch(len2, d, AfterMatch(node.state, len, d)));
      ParseNode& target = nodes[after + len2];
      if (c < target.cost) {
        target.cost = c;
        target.from = static_cast<uint32_t>(i);
        target.length = len;
        target.distance = d;
        target.repLength = len2;
      }
    };
    relax(i + 1, cost + costs.main[p[0]], 0, 0);
    const uint32_t maxLength = static_cast<uint32_t>(std::min<size_t>(last - i, kMaxLongMatch));
    if (maxLength < 2) continue;
    const PathState& state = node.state;

    // The repeat distances of this path.
    const uint32_t maxDist = static_cast<uint32_t>(
        std::min<uint64_t>(kMaxDistance, at >= reachableBase ? at - reachableBase : 0));
    const uint32_t repeatLimit = std::min(maxLength, kMaxRepeatMatch);
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t d = state.reps[k];
      if (d == 0 || d > maxDist) continue;
      bool seen = false;
      for (uint32_t j = 0; j < k; ++j) seen |= state.reps[j] == d;
      if (seen) continue;
      const uint8_t* q = p - d;
      if (q[0] != p[0] || q[1] != p[1]) continue;
      const uint32_t len = CommonLength(p, q, repeatLimit);
      uint32_t price = 0;
      for (uint32_t l = 2; l <= len; ++l) {
        price = static_cast<uint32_t>(PriceMatch(l, d, state));
        relax(i + l, cost + price, l, d);
      }
      relaxMatchLiteralRepeat(len, d, price);
    }

    // New distances, each for the lengths the nearer ones do not reach.
    FindMatches(at, maxLength, matches);
    uint32_t covered = 1;
    for (const Match& m : matches) {
      uint32_t l = std::max(covered + 1, m.length == 2 ? 2u : 3u + DistanceBonus(m.distance));
      uint32_t price = 0;
      for (; l <= m.length; ++l) {
        price = static_cast<uint32_t>(PriceMatch(l, m.distance, state));
        relax(i + l, cost + price, l, m.distance);
      }
      if (price != 0) relaxMatchLiteralRepeat(m.length, m.distance, price);
      covered = m.length;
    }
    if (!matches.empty() && matches.back().length >= niceLength) {
      last = i + matches.back().length;
      break;
    }
  }

  // The path back from the chunk's end, then its steps in order.
  pathNodes.clear();
  for (size_t j = last; j > 0; j = nodes[j].from) pathNodes.push_back(static_cast<uint32_t>(j));
  for (size_t k = pathNodes.size(); k-- > 0;) {
    const ParseNode& step = nodes[pathNodes[k]];
    if (step.length == 0) {
      EmitLiteral(base[pos]);
      ++pos;
      continue;
    }
    EmitMatch(step.length, step.distance);
    pos += step.length;
    if (step.repLength != 0) {
      EmitLiteral(base[pos]);
      ++pos;
      EmitMatch(step.repLength, step.distance);
      pos += step.repLength;
    }
  }
  InsertUpTo(pos);
}
