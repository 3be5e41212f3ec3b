// The packer's side of the standard filters: forward transforms whose inverse is the
// extractor's built-in routine, so a filtered block decodes to the original bytes.
#pragma once
#include <cstddef>
#include <cstdint>

enum LzFilterKind : uint32_t {
  LzFilterNone = 0,
  LzFilterE8 = 1,    // x86 call targets made absolute
  LzFilterE8E9 = 2,  // x86 call and jump targets made absolute
  LzFilterDelta = 3, // byte-wise deltas per channel
  LzFilterRgb = 4,   // 24-bit pixels: green taken from red and blue, rows predicted
  LzFilterAudio = 5, // 8-bit samples per channel through an adaptive predictor
  LzFilterDeltaTrial = 6,  // planning only: delta where a trial on a block finds it pays
};

// Largest block each filter runs on (the extractor skips longer ones).
constexpr uint32_t kX86FilterBlockLimit = 0x3C000;    // size must stay below this
constexpr uint32_t kDeltaFilterBlockLimit = 0x1E000;  // size must stay below this
constexpr uint32_t kMaxDeltaChannels = 32;

// The largest block a range of this filter is cut into: below the routine's limit, whole rows
// (RGB, `param` bytes a row) or frames (delta and audio, `param` channels), so that every
// block starts at a pixel or frame.
uint32_t LzFilterBlockSize(LzFilterKind kind, uint32_t param);

// Blocks of LzFilterDeltaTrial: the trial decides for each.
constexpr uint32_t kDeltaTrialBlock = 0x10000;

// Rewrites E8 (and E9 when jumpsToo) operands in place so that the extractor's x86 routine,
// run with R6 = fileOffset, restores them. False (data unchanged) when some operand has no
// preimage under that routine; the block is then left unfiltered.
bool ApplyX86Filter(uint8_t* data, uint32_t size, uint32_t fileOffset, bool jumpsToo);

// Writes the delta form of `size` bytes of src to dest (not overlapping): channel 0's bytes
// first, then channel 1's, each as the previous byte of its channel minus the current one.
void ApplyDeltaFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t channels);

// Writes the RGB form of `size` bytes of src to dest (not overlapping), for a record with
// R0 = width + 3 and R1 = posR: green (the middle byte of each pixel from posR on) is taken
// from the other two, then each of the three byte channels becomes its prediction error, the
// prediction being the channel's previous byte or, where a row above exists (i >= width + 3),
// the one of left, up and up-left nearest to left + up - up-left. False (dest unspecified)
// when width is 0 or no multiple of 3: the extractor would then read bytes it has not
// rebuilt yet.
bool ApplyRgbFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t width, uint32_t posR);

// Writes the audio form of `size` bytes of src to dest (not overlapping) for a record with
// R0 = channels: per channel, the error of the extractor's adaptive predictor, which follows
// the restored samples and adapts its three weights every 32 samples.
void ApplyAudioFilter(const uint8_t* src, uint8_t* dest, uint32_t size, uint32_t channels);

// The extractor's x86 routine on one operand: for tests and for the check above.
uint32_t UndoX86Operand(uint32_t value, uint32_t offset);
