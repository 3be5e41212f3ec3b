#include "unpack/PackedInput.h"

#include <cstring>

bool PackedInput::RefillInput() {
  int32_t unread = inputEnd - inputPos;
  if (unread < 0) return false;
  if (inputPos > kCompactThreshold) {
    if (unread > 0) std::memmove(buffer, buffer + inputPos, static_cast<size_t>(unread));
    inputPos = 0;
    inputEnd = unread;
  }
  // Whole 16-byte units keep in-place decryption inside the buffer.
  int32_t request = (kBufferSize - inputEnd) & ~15;
  int32_t delivered = stream != nullptr ? stream->ReadPackedData(buffer + inputEnd, request) : -1;
  if (delivered > request) delivered = -1;  // a stream that overfills the buffer is broken
  if (delivered > 0) inputEnd += delivered;
  refillMark = inputEnd - kRefillMargin;
  return delivered >= 0;
}
