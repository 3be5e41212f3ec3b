#include "tools/pack/LzTreeFeeder.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace {

// A wait first spins this many times (a position takes the other side well under a
// microsecond, and blocking costs a system call each way), then blocks.
constexpr int kSpins = 200;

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

bool LzTreeFeeder::Start(LzBinaryTree* searchTree, uint64_t next) {
  slots.reset(new (std::nothrow) Slot[kRecords]);
  found.reset(new (std::nothrow) LzFoundMatch[kMatches]);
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
  bool wakeThread;
  {
    std::lock_guard<std::mutex> guard(lock);
    job = next;
    wakeThread = idle && job.to > searched.load();
  }
  if (wakeThread) wake.notify_all();
}

void LzTreeFeeder::Sync() {
  std::unique_lock<std::mutex> guard(lock);
  wake.wait(guard, [this] { return idle && searched.load() >= job.to; });
  knownSearched = searched.load();
}

void LzTreeFeeder::PublishHeld() {
  heldMatch.store(holdMatch);
  heldPosition.store(holdPosition);
  if (threadWaiting.load()) Wake();
}

void LzTreeFeeder::WaitForSearched(uint64_t to) {
  knownSearched = searched.load();
  if (knownSearched >= to) return;
  assert(to <= job.to);
  PublishHeld();  // the thread may be waiting for room the parser has already freed
  WaitFor(parserWaiting, [this, to] { return searched.load() >= to; });
  knownSearched = searched.load();
}

LzTreeFeeder::Record LzTreeFeeder::Take(uint64_t spos) {
  assert(spos == nextTake);
  if (knownSearched <= spos) WaitForSearched(spos + 1);
  const Slot& s = slots[spos & (kRecords - 1)];
  holdMatch = s.first;
  holdPosition = spos;
  if ((spos & (kPublishEvery - 1)) == 0) PublishHeld();
  nextTake = spos + 1;
  return {s.pairDistance, s.count, found.get() + (s.first & (kMatches - 1))};
}

void LzTreeFeeder::Skip(uint64_t to) {
  if (to <= nextTake) return;
  if (knownSearched < to) WaitForSearched(to);
  const Slot& last = slots[(to - 1) & (kRecords - 1)];
  holdMatch = last.first + last.count;
  holdPosition = to;
  if (to / kPublishEvery != nextTake / kPublishEvery) PublishHeld();
  nextTake = to;
}

// Blocking pairs a waiting flag with the counter the other side moves: the waiter raises the
// flag, then reads the counter; the other side moves the counter, then reads the flag (both in
// sequential consistency), so at least one of them sees the other and no wake-up is lost.
template <typename Ready>
void LzTreeFeeder::WaitFor(std::atomic<bool>& waiting, Ready ready) {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (ready()) return;
    Relax();
  }
  std::unique_lock<std::mutex> guard(lock);
  waiting.store(true);
  while (!ready() && !stop) wake.wait(guard);
  waiting.store(false);
}

void LzTreeFeeder::Wake() {
  // Taking the lock orders this wake-up after the waiter's check or inside its wait.
  { std::lock_guard<std::mutex> guard(lock); }
  wake.notify_all();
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
      if (!SearchOne(spos, local)) return;
    }
  }
}

bool LzTreeFeeder::WaitForRoom(uint64_t spos) {
  auto room = [this, spos] {
    return spos - roomPosition < kRecords &&
           matchWrite + LzBinaryTree::kMaxMatches - roomMatch <= kMatches;
  };
  auto refresh = [this, &room] {
    roomPosition = heldPosition.load();
    roomMatch = heldMatch.load();
    return room();
  };
  if (room() || refresh()) return true;
  // The parser may be waiting for positions not yet published.
  searched.store(spos);
  if (parserWaiting.load()) Wake();
  WaitFor(threadWaiting, refresh);
  return room();
}

bool LzTreeFeeder::SearchOne(uint64_t spos, const Job& work) {
  // A position's matches lie together in the ring: a run that would cross its end starts
  // over at its beginning.
  if ((matchWrite & (kMatches - 1)) + LzBinaryTree::kMaxMatches > kMatches)
    matchWrite = (matchWrite | (kMatches - 1)) + 1;
  if (!WaitForRoom(spos)) return false;  // stopped
  const uint8_t* p = work.history + (spos - work.historyBase);
  const uint32_t avail = static_cast<uint32_t>(std::min<uint64_t>(work.dataEnd - spos, kMaxLongMatch));
  const uint32_t maxDist = LzReachableDistance(spos, work.historyBase, work.entryStart);
  Slot& s = slots[spos & (kRecords - 1)];
  s.pairDistance = avail >= 2 ? tree->PairDistance(p, spos, std::min(maxDist, kMaxShortDistance)) : 0;
  s.first = matchWrite;
  s.count = tree->FindAndInsert(p, spos, avail, maxDist, found.get() + (matchWrite & (kMatches - 1)));
  matchWrite += s.count;
  if (((spos + 1) & (kPublishEvery - 1)) == 0 || spos + 1 == work.to) {
    searched.store(spos + 1);
    if (parserWaiting.load()) Wake();
  }
  return true;
}
