// Entry encoders: what turns one entry's data into its packed bytes. The archive builder
// reads the source in pieces, hands each piece to the encoder and writes whatever the encoder
// gives to its sink after the entry's header; it keeps the CRC and the sizes itself.
//
//   encoder->BeginEntry(size, solid, sink);
//   while (piece) encoder->Encode(piece, n, sink);
//   encoder->FinishEntry(sink);
//
// Stored entries (MethodStored) pass the data through unchanged. PPM entries (methods 0x31 to
// 0x35, VersionLz) are PPM blocks of the LZ/PPM stream. An LZ encoder for -m1..-m5
// is one more implementation (LzEntryEncoder).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/BlockFormat.h"
#include "pack/PpmEncoder.h"

// Where an encoder puts its packed bytes.
class PackedSink {
 public:
  virtual ~PackedSink() = default;
  virtual void Put(const void* data, size_t size) = 0;
};

class EntryEncoder {
 public:
  virtual ~EntryEncoder() = default;
  // The header fields of the entries this encoder writes.
  virtual uint8_t Method() const = 0;
  virtual uint8_t UnpackVersion() const = 0;
  // True when entries after the first may continue the state of the one before (solid).
  virtual bool CanContinue() const = 0;
  // Starts an entry of `size` bytes; `solid`: go on from the previous entry's state (only when
  // CanContinue). False when the encoder cannot start (no memory).
  virtual bool BeginEntry(uint64_t size, bool solid, PackedSink& sink) = 0;
  virtual void Encode(const uint8_t* data, size_t size, PackedSink& sink) = 0;
  virtual void FinishEntry(PackedSink& sink) = 0;
};

// MethodStored: the data as it is.
class StoredEncoder : public EntryEncoder {
 public:
  uint8_t Method() const override { return MethodStored; }
  uint8_t UnpackVersion() const override { return VersionStored; }
  bool CanContinue() const override { return false; }
  bool BeginEntry(uint64_t, bool, PackedSink&) override { return true; }
  void Encode(const uint8_t* data, size_t size, PackedSink& sink) override { sink.Put(data, size); }
  void FinishEntry(PackedSink&) override {}
};

// PPM (variant H) entries of the version 29 stream: each non-solid entry starts a new model;
// a solid entry goes on with the model (and escape byte) of the entry before.
class PpmEntryEncoder : public EntryEncoder {
 public:
  PpmEntryEncoder(const PpmEncodeOptions& options, uint8_t method);
  uint8_t Method() const override { return method; }
  uint8_t UnpackVersion() const override { return VersionLz; }
  bool CanContinue() const override { return true; }
  bool BeginEntry(uint64_t size, bool solid, PackedSink& sink) override;
  void Encode(const uint8_t* data, size_t size, PackedSink& sink) override;
  void FinishEntry(PackedSink& sink) override;

  // The order and memory of the next new model.
  void SetOptions(const PpmEncodeOptions& next) { options = next; }
  const PpmEncodeOptions& Options() const { return options; }
  // The next entry starts a new model even when it is solid.
  void StartNewModelNext() { newModelNext = true; }
  // Inside an entry: ends the current block with the code for another block header
  // (escape, 0); the entry's next PPM block goes on with the model.
  void EndBlock(PackedSink& sink);
  // Inside an entry, after LZ blocks: the next piece opens a PPM block that goes on with the
  // model (or starts one when there is none; the decoder's escape byte is kept either way).
  void BeginBlockInEntry();
  // An entry of another kind started without solid: the decoder's escape byte is the
  // default again (its model stays).
  void NoteNonSolidStart() { encoder.ResetEscape(); }
  // A model exists (a solid entry would go on with it).
  bool HasModel() const { return started; }
  const PpmModel& Model() const { return encoder.Model(); }

 private:
  void Drain(PackedSink& sink);

  PpmEncodeOptions options;
  uint8_t method;
  PpmEncoder encoder;
  std::vector<uint8_t> pending;  // the range coder's output since the last drain
  bool started = false;          // a model exists (a solid entry may continue it)
  bool blockOpen = false;        // the block's parameters are out; the escape byte waits for data
  bool solidEntry = false;
  bool newModelNext = false;
  bool resetEscape = true;
  uint8_t escape = 2;
};

struct EncoderSettings {
  int level = 0;          // 0 stored, 1..5 LZ
  std::string lzFilter;   // LZ only: "e8", "e8e9" or "delta:N" applied to every file; empty: none
  bool ppm = false;       // PPM instead of LZ
  int ppmOrder = 6;
  int ppmMemoryMb = 16;
  // The encoder may use a second thread: at level 5 the match finder beside the parser and
  // the PPM trials side by side (the bytes are the same either way).
  bool secondThread = false;
};

// The encoder for the settings; null when the method is not available in this build (LZ).
std::unique_ptr<EntryEncoder> MakeEntryEncoder(const EncoderSettings& settings);
