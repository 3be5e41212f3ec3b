// A second thread that packs whole entries of a non-solid archive while the builder's own
// thread packs the entry before. A non-solid entry starts from a fresh encoder state, so the
// thread that packs it does not change its bytes: the same sources and options always give
// the same archive, with one thread or two.
//
// The worker only runs its own encoder over bytes the builder has read into memory: it never
// touches files, the run state or the hooks, which belong to the builder's thread. Its data
// is handed over in the same pieces the builder reads a file in, since encoders look at the
// first piece to choose filters and methods.
//
//   EntryWorker worker(encoderSettings);      // Available() false: no thread, no encoder
//   worker.Submit(tag, std::move(bytes));     // only when Idle()
//   ... the builder packs another entry ...
//   const EntryWorker::Result& r = worker.Wait();
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pack/EntryEncoder.h"

class EntryWorker {
 public:
  struct Result {
    bool ok = false;              // false: the encoder could not start (no memory)
    uint64_t unpackedSize = 0;
    uint32_t crc = 0;             // CRC-32 of the unpacked bytes (final value)
    std::vector<uint8_t> packed;
  };

  // `pieceSize`: the builder's read size, which the worker feeds its encoder in.
  EntryWorker(const EncoderSettings& settings, size_t pieceSize);
  ~EntryWorker();  // waits for the entry in hand
  EntryWorker(const EntryWorker&) = delete;
  EntryWorker& operator=(const EntryWorker&) = delete;

  bool Available() const { return thread.joinable(); }
  // No entry is in hand or waiting to be collected.
  bool Idle() const { return !submitted; }
  // True when an entry with this tag was submitted and not yet collected.
  bool Holds(size_t tag) const { return submitted && submittedTag == tag; }
  // Starts packing `data` as one non-solid entry.
  void Submit(size_t tag, std::vector<uint8_t> data);
  // Waits for the submitted entry; the result stays valid until the next Submit.
  const Result& Wait();

 private:
  void Loop();
  void Pack();

  std::unique_ptr<EntryEncoder> encoder;
  size_t pieceSize;
  std::mutex lock;
  std::condition_variable wake;
  bool hasWork = false;   // guarded by lock
  bool done = false;      // guarded by lock
  bool stop = false;      // guarded by lock
  bool submitted = false; // the builder's thread only
  size_t submittedTag = 0;
  std::vector<uint8_t> input;
  Result result;
  std::thread thread;
};
