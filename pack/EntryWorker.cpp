/*
 * Packs one submitted entry at a time on its own thread: Submit moves the bytes in under the lock
 * and sets hasWork, Loop wakes and runs Pack outside the lock, then sets done, which Wait blocks
 * on.
 */
#include "pack/EntryWorker.h"

#include "crypt/Crc32.h"

namespace {

// Collects the encoder's output in memory.
class MemorySink : public PackedSink {
 public:
  explicit MemorySink(std::vector<uint8_t>& out) : out(out) {}
  void Put(const void* data, size_t size) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
  }

 private:
  std::vector<uint8_t>& out;
};

}  // namespace

EntryWorker::EntryWorker(const EncoderSettings& settings, size_t pieceSize)
    : encoder(MakeEntryEncoder(settings)), pieceSize(pieceSize) {
  // No thread when the settings give no encoder or a stored one, so Available() is false.
  if (encoder && encoder->Method() != MethodStored) thread = std::thread(&EntryWorker::Loop, this);
}

EntryWorker::~EntryWorker() {
  if (!thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stop = true;
  }
  wake.notify_all();
  thread.join();
}

void EntryWorker::Submit(size_t tag, std::vector<uint8_t> data) {
  submitted = true;
  submittedTag = tag;
  {
    std::lock_guard<std::mutex> guard(lock);
    input = std::move(data);
    hasWork = true;
    // Cleared under the lock so Wait cannot return the previous entry's result.
    done = false;
  }
  wake.notify_all();
}

const EntryWorker::Result& EntryWorker::Wait() {
  std::unique_lock<std::mutex> guard(lock);
  wake.wait(guard, [this] { return done; });
  submitted = false;
  return result;
}

void EntryWorker::Loop() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wake.wait(guard, [this] { return hasWork || stop; });
    if (stop) return;
    hasWork = false;
    // Unlocked while packing so the lock is not held for a whole entry.
    guard.unlock();
    Pack();
    guard.lock();
    done = true;
    wake.notify_all();
  }
}

void EntryWorker::Pack() {
  result.packed.clear();
  result.unpackedSize = input.size();
  result.crc = ~UpdateCrc(0xFFFFFFFFu, input.data(), input.size());
  MemorySink sink(result.packed);
  result.ok = encoder->BeginEntry(input.size(), false, sink);
  if (!result.ok) return;
  for (size_t at = 0; at < input.size(); at += pieceSize) {
    // The last piece may be short: 10 bytes at pieceSize 4 go as 4, 4 and 2.
    const size_t n = input.size() - at < pieceSize ? input.size() - at : pieceSize;
    encoder->Encode(input.data() + at, n, sink);
  }
  encoder->FinishEntry(sink);
  // Swapping with an empty vector releases the input's memory.
  std::vector<uint8_t>().swap(input);
}
