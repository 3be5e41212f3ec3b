#include "pack/LzTreeFeeder.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace {

// A wait first spins: a few hundred positions take the other side some microseconds, and
// blocking costs a system call each way.
constexpr int kSpins = 256;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

LzTreeFeeder::~LzTreeFeeder() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stop = true;
  }
  wake.notify_all();
  thread.join();
}

bool LzTreeFeeder::Start(LzBinaryTree* searchTree, uint64_t next, uint32_t recordBits,
                         uint32_t matchBits) {
  records = uint64_t(1) << std::max(recordBits, 4u);
  recordMask = records - 1;
  matches = uint64_t(1) << std::max(matchBits, kLeastMatchBits);
  matchMask = matches - 1;
  wakeBatch = std::min(kWakeBatch, records / 4);
  slots.reset(new (std::nothrow) Slot[records]);
  found.reset(new (std::nothrow) LzFoundMatch[matches]);
  if (!slots || !found) return false;
  tree = searchTree;
  Restart(next);
  thread = std::thread(&LzTreeFeeder::Loop, this);
  return true;
}

void LzTreeFeeder::Restart(uint64_t next) {
  std::lock_guard<std::mutex> guard(lock);
  searched.store(next);
  knownSearched = next;
  nextTake = next;
  holdPosition = next;
  holdMatch = matchWrite;
  heldPosition.store(next);
  heldMatch.store(matchWrite);
  roomPosition = next;
  roomMatch = matchWrite;
  job.to = next;
}

void LzTreeFeeder::Advance(const Job& next) {
  if (job.insertDepth != 0) Sync();
  bool wakeThread;
  {
    std::lock_guard<std::mutex> guard(lock);
    job = next;
    wakeThread = idle && job.to > searched.load();
  }
  if (wakeThread) wake.notify_all();
}

void LzTreeFeeder::InsertOnly(const Job& next) {
  assert(next.insertDepth != 0 && nextTake >= job.to);
  Advance(next);
  // Nothing will be taken before next.to: the thread's room counts from there.
  if (next.to > nextTake) {
    nextTake = next.to;
    holdPosition = next.to;
    PublishHeld();
  }
}

void LzTreeFeeder::Sync() {
  std::unique_lock<std::mutex> guard(lock);
  wake.wait(guard, [this] { return idle && searched.load() >= job.to; });
  knownSearched = searched.load();
}

void LzTreeFeeder::WaitForSearched(uint64_t to) {
  knownSearched = searched.load();
  if (knownSearched >= to) return;
  assert(to <= job.to);
  PublishHeld();  // the thread may be waiting for room the parser has already freed
  for (int round = 0; round < kSpins; ++round) {
    Relax();
    knownSearched = searched.load();
    if (knownSearched >= to) return;
  }
  // A batch, unless the thread itself waits for room first (then what it has is enough).
  const uint64_t wakeAt = std::min(to - 1 + wakeBatch, job.to);
  auto enough = [this, to, wakeAt] {
    const uint64_t have = searched.load();
    return have >= wakeAt || (have >= to && threadWakeAt.load() != 0);
  };
  std::unique_lock<std::mutex> guard(lock);
  parserWakeAt.store(wakeAt);
  while (!enough()) wake.wait(guard);
  parserWakeAt.store(0);
  knownSearched = searched.load();
}

LzTreeFeeder::Record LzTreeFeeder::Take(uint64_t spos) {
  assert(spos == nextTake);
  if (knownSearched <= spos) WaitForSearched(spos + 1);
  const Slot& s = slots[spos & recordMask];
  holdMatch = s.first;
  holdPosition = spos;
  if ((spos & (kPublishEvery - 1)) == 0) PublishHeld();
  nextTake = spos + 1;
  return {s.pairDistance, s.count, found.get() + (s.first & matchMask)};
}

void LzTreeFeeder::Skip(uint64_t to) {
  // Let go of what is searched as it comes: the thread cannot search further ahead than its
  // rings hold, and a long run of positions may have more matches than the ring.
  while (nextTake < to) {
    if (knownSearched <= nextTake) WaitForSearched(nextTake + 1);
    const uint64_t step = std::min(to, knownSearched);
    const Slot& last = slots[(step - 1) & recordMask];
    holdMatch = last.first + last.count;
    holdPosition = step;
    if (step < to || step / kPublishEvery != nextTake / kPublishEvery) PublishHeld();
    nextTake = step;
  }
}

void LzTreeFeeder::Wake() {
  // Taking the lock orders this wake-up after the waiter's check or inside its wait.
  { std::lock_guard<std::mutex> guard(lock); }
  wake.notify_all();
}

void LzTreeFeeder::PublishHeld() {
  heldMatch.store(holdMatch);
  heldPosition.store(holdPosition);
  const uint64_t wakeAt = threadWakeAt.load();
  if (wakeAt != 0 && holdPosition >= wakeAt) Wake();
}

void LzTreeFeeder::PublishSearched(uint64_t value) {
  searched.store(value);
  const uint64_t wakeAt = parserWakeAt.load();
  if (wakeAt != 0 && value >= wakeAt) Wake();
}

void LzTreeFeeder::Loop() {
  for (;;) {
    Job local;
    {
      std::unique_lock<std::mutex> guard(lock);
      while (!stop && job.to <= searched.load()) {
        if (!idle) {
          idle = true;
          wake.notify_all();  // a Sync may wait for this
        }
        wake.wait(guard);
      }
      if (stop) return;
      idle = false;
      local = job;
    }
    for (uint64_t spos = searched.load(); spos < local.to; ++spos) {
      if (local.insertDepth != 0) {
        InsertOne(spos, local);
      } else if (!SearchOne(spos, local)) {
        return;
      }
      if (((spos + 1) & (kPublishEvery - 1)) == 0 || spos + 1 == local.to) PublishSearched(spos + 1);
    }
  }
}

bool LzTreeFeeder::WaitForRoom(uint64_t spos) {
  auto room = [this, spos] {
    return spos < roomPosition + records &&
           matchWrite + LzBinaryTree::kMaxMatches - roomMatch <= matches;
  };
  auto refresh = [this, &room] {
    roomPosition = heldPosition.load();
    roomMatch = heldMatch.load();
    return room();
  };
  if (room() || refresh()) return true;
  PublishSearched(spos);  // the parser may be waiting for positions not yet published
  for (int round = 0; round < kSpins; ++round) {
    Relax();
    if (refresh()) return true;
  }
  // Freeing records and matches is the parser's taking positions: wait for a batch of them,
  // or for all those searched but one (a parser that waits for the next position has
  // taken them, and then every match but that one position's is free).
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    const uint64_t wakeAt = std::max(roomPosition + 1, std::min(roomPosition + wakeBatch, spos - 1));
    threadWakeAt.store(wakeAt);
    if (parserWakeAt.load() != 0) wake.notify_all();  // it may wait for a batch it cannot get
    while (heldPosition.load() < wakeAt && !stop) wake.wait(guard);
    threadWakeAt.store(0);
    if (stop) return false;
    if (refresh()) return true;
  }
}

// The arguments the parser's own call for position spos would have: the bytes, how many of
// them are readable, how far a match may reach.
LzTreeFeeder::Place LzTreeFeeder::PlaceOf(uint64_t spos, const Job& work) {
  return {work.history + (spos - work.historyBase),
          static_cast<uint32_t>(std::min<uint64_t>(work.dataEnd - spos, kMaxLongMatch)),
          LzReachableDistance(spos, work.historyBase, work.entryStart)};
}

bool LzTreeFeeder::SearchOne(uint64_t spos, const Job& work) {
  // A position's matches lie together in the ring: a run that would cross its end starts
  // over at its beginning.
  if ((matchWrite & matchMask) + LzBinaryTree::kMaxMatches > matches)
    matchWrite = (matchWrite | matchMask) + 1;
  if (!WaitForRoom(spos)) return false;
  const Place at = PlaceOf(spos, work);
  Slot& s = slots[spos & recordMask];
  s.pairDistance =
      at.avail >= 2 ? tree->PairDistance(at.bytes, spos, std::min(at.maxDist, kMaxShortDistance)) : 0;
  s.first = matchWrite;
  s.count = tree->FindAndInsert(at.bytes, spos, at.avail, at.maxDist, found.get() + (matchWrite & matchMask));
  matchWrite += s.count;
  return true;
}

void LzTreeFeeder::InsertOne(uint64_t spos, const Job& work) {
  const Place at = PlaceOf(spos, work);
  tree->Insert(at.bytes, spos, at.avail, at.maxDist, work.insertDepth);
}
