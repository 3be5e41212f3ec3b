// The best level's binary tree, run on a thread of its own ahead of the optimal parser, so
// that a solid archive (one stream, one parser) still keeps two cores busy: the tree's work
// for a position depends only on the bytes and on the positions before it, never on the
// parse, so the thread makes exactly the calls the parser would make itself, in the same
// order and with the same arguments, and the archive's bytes stay the same.
//
// The thread searches every position in stream order (the parser only inserts the positions
// inside a long match; a search inserts them the same way) and leaves each position's record
// (the pair distance and the matches) in a ring that the parser takes in the same order.
//
// Protocol, all from the parser's thread:
//   feeder.Start(tree)                 // false: no thread; the parser uses the tree itself
//   feeder.Advance(job)                // positions up to job.to may be searched
//   feeder.InsertOnly(job)             // positions up to job.to only join the tree
//   feeder.Take(spos) / feeder.Skip(to)// the next position's record / positions left out
//   feeder.Sync()                      // before the history moves or a non-solid start
//                                      // (then Restart): waits until the thread is idle
// Take and Skip must stay below the last job's `to` (an assertion guards it).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "pack/LzBinaryTree.h"
#include "pack/LzCodeShapes.h"

// The farthest a match at stream position spos may reach: the window, the entry's start
// (entryStart above historyBase: a non-solid entry), or the history buffer's start.
inline uint32_t LzReachableDistance(uint64_t spos, uint64_t historyBase, uint64_t entryStart) {
  const uint64_t reachable = entryStart > historyBase ? spos - entryStart : spos - historyBase;
  return static_cast<uint32_t>(reachable < kLzWindowSize - 1 ? reachable : kLzWindowSize - 1);
}

class LzTreeFeeder {
 public:
  struct Job {
    const uint8_t* history = nullptr;  // buffer index i holds stream position historyBase + i
    uint64_t historyBase = 0;
    uint64_t entryStart = 0;
    uint64_t dataEnd = 0;  // stream position after the last byte in the buffer
    uint64_t to = 0;       // positions before this may be searched
    // Not 0: the positions only join the tree, visiting at most this many nodes each, and
    // leave no records (bytes another block codes; the parser has passed over them).
    uint32_t insertDepth = 0;
  };
  struct Record {
    uint32_t pairDistance;  // as LzBinaryTree::PairDistance within kMaxShortDistance; 0: none
    uint32_t count;
    const LzFoundMatch* matches;  // valid until the next Take or Skip
  };

  LzTreeFeeder() = default;
  LzTreeFeeder(const LzTreeFeeder&) = delete;
  LzTreeFeeder& operator=(const LzTreeFeeder&) = delete;
  ~LzTreeFeeder();

  // Rings of 2^recordBits positions and 2^matchBits matches: how far the thread may run ahead.
  static constexpr uint32_t kRecordBits = 17;
  static constexpr uint32_t kMatchBits = 21;
  static constexpr uint32_t kLeastMatchBits = 11;  // room for a few positions' matches
  static_assert((1u << kLeastMatchBits) >= 4 * LzBinaryTree::kMaxMatches, "matches of a position");

  // Starts the thread over `tree` (allocated), at stream position `next`. False when there is
  // no memory for the rings or no thread. Smaller rings (recordBits 4 or more, matchBits
  // kLeastMatchBits or more) are for tests: every wait is then met often.
  bool Start(LzBinaryTree* tree, uint64_t next, uint32_t recordBits = kRecordBits,
             uint32_t matchBits = kMatchBits);

  // Lets the thread search up to job.to. Between two Syncs only `to` and `dataEnd` may grow;
  // history, historyBase and entryStart change only right after a Sync. A job after an
  // insert-only one waits for it first (the positions' depth must not change under it).
  void Advance(const Job& job);
  // An insert-only job for the positions from the next one to job.to, which the parser
  // passes over at once (it has taken every position before them). It runs while the
  // parser goes on with other work; SettleInsertions waits for it.
  void InsertOnly(const Job& job);
  // Before the parser writes into the history: an insert-only job, which reads up to its own
  // data end and the spare bytes after it, is done.
  void SettleInsertions() {
    if (job.insertDepth != 0) Sync();
  }
  // Waits until every position advanced to is searched and the thread is idle. Afterwards
  // the caller may move the history, or Restart.
  void Sync();
  // After a Sync: the next position to search and to take is `next`, with nothing held.
  void Restart(uint64_t next);

  Record Take(uint64_t spos);
  void Skip(uint64_t to);

 private:
  struct Slot {
    uint64_t first;  // the first match, counted through the ring's life
    uint32_t count;
    uint32_t pairDistance;
  };

  struct Place {
    const uint8_t* bytes;
    uint32_t avail;
    uint32_t maxDist;
  };

  void Loop();
  static Place PlaceOf(uint64_t spos, const Job& work);
  bool SearchOne(uint64_t spos, const Job& work);  // false: stopped while waiting for room
  void InsertOne(uint64_t spos, const Job& work);
  bool WaitForRoom(uint64_t spos);    // the thread's side; false: stopped
  void PublishSearched(uint64_t value);
  void WaitForSearched(uint64_t to);  // the parser's side: until `to` positions are searched
  void PublishHeld();
  void Wake();

  LzBinaryTree* tree = nullptr;
  std::unique_ptr<Slot[]> slots;
  std::unique_ptr<LzFoundMatch[]> found;

  // Each side moves its counters in its own cache line and publishes them only every
  // kPublishEvery positions (and before it waits): a store the other core reads at every
  // position would cost more than the search. A side that has to block asks to be woken
  // only once the other is kWakeBatch positions further, so that a wake-up pays for itself
  // (on a busy machine the two threads may share one core).
  static constexpr uint64_t kPublishEvery = 256;
  static constexpr uint64_t kWakeBatch = 8192;  // at most a quarter of the records

  uint64_t records = 0, recordMask = 0;  // ring sizes (powers of two) and their masks
  uint64_t matches = 0, matchMask = 0;
  uint64_t wakeBatch = 0;

  // The thread's side.
  uint64_t matchWrite = 0;
  uint64_t roomPosition = 0, roomMatch = 0;  // the parser's held counters, as last read
  alignas(64) std::atomic<uint64_t> searched{0};  // positions before this have their records

  // The parser's side.
  alignas(64) uint64_t nextTake = 0;
  uint64_t knownSearched = 0;  // `searched`, as last read
  uint64_t holdPosition = 0, holdMatch = 0;  // what the parser still needs, not yet published
  alignas(64) std::atomic<uint64_t> heldPosition{0};  // records before this are free
  std::atomic<uint64_t> heldMatch{0};                 // matches before this are free

  // Blocking: the waiter stores the counter value it waits for (0: none), then reads the
  // counter; the other side moves the counter, then reads the value (all in sequential
  // consistency), so at least one of them sees the other's store and no wake-up is lost.
  alignas(64) std::atomic<uint64_t> parserWakeAt{0};  // a `searched` value
  alignas(64) std::atomic<uint64_t> threadWakeAt{0};  // a `heldPosition` value
  std::mutex lock;
  std::condition_variable wake;
  Job job;            // under lock (the parser, which alone writes it, also reads it freely)
  bool idle = true;   // under lock
  bool stop = false;  // under lock
  std::thread thread;
};
