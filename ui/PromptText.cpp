/*
 * Formats the replace prompt's sizes and fallback dates and times without asking the system.
 * GroupDigits builds a number's digits right to left into a scratch array and then reverses them.
 * The two stamp formatters write fixed-width fields through PutDigits into a small local text and
 * copy it out with PutText, cut to the caller's capacity. An invalid stamp gives "?", and so does
 * a date whose year is above 9999.
 */
#include "ui/PromptText.h"

#include <cstring>

#include "platform/TimeStamp.h"

// Example: 1234567 with ',' collects 7,6,5,',',4,3,2,',',1 (9 bytes) and reverses them to
// "1,234,567". The largest 64-bit value needs 20 digits and 6 separators, which fits the scratch
// array.
size_t GroupDigits(uint64_t value, char separator, char* out, size_t capacity) {
  if (capacity == 0) return 0;
  // The digits from the right, with the separator before every fourth.
  char reversed[kNumberTextCapacity];
  size_t length = 0;
  int inGroup = 0;
  do {
    // A separator is added only when another digit follows, so a number with a multiple of three
    // digits never starts with one: 123456 gives "123,456".
    if (inGroup == 3 && separator != 0) {
      reversed[length++] = separator;
      inGroup = 0;
    }
    reversed[length++] = static_cast<char>('0' + value % 10);
    ++inGroup;
    value /= 10;
  } while (value != 0);
  // The number and its NUL need length + 1 bytes; a smaller capacity gives an empty text rather
  // than a cut number.
  if (length >= capacity) {
    out[0] = '\0';
    return 0;
  }
  for (size_t i = 0; i < length; ++i) out[i] = reversed[length - 1 - i];
  out[length] = '\0';
  return length;
}

namespace {

// Appends value as exactly width decimal digits (the value is below 10^width).
char* PutDigits(char* at, int32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

// Copies text (short, fixed) into out, cut to capacity.
void PutText(const char* text, size_t length, char* out, size_t capacity) {
  if (capacity == 0) return;
  if (length >= capacity) length = capacity - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

void FormatStampDate(const FileStamp& stamp, char* out, size_t capacity) {
  // The year check keeps the year within the four digits PutDigits writes for it.
  if (!stamp.IsValid() || stamp.year > 9999) {
    PutText("?", 1, out, capacity);
    return;
  }
  char text[11];
  char* at = PutDigits(text, stamp.year, 4);
  *at++ = '-';
  at = PutDigits(at, stamp.month, 2);
  *at++ = '-';
  at = PutDigits(at, stamp.day, 2);
  // "YYYY-MM-DD" is 10 bytes; PutText cuts it when capacity is smaller.
  PutText(text, static_cast<size_t>(at - text), out, capacity);
}

void FormatStampTime(const FileStamp& stamp, char* out, size_t capacity) {
  if (!stamp.IsValid()) {
    PutText("?", 1, out, capacity);
    return;
  }
  char text[6];
  char* at = PutDigits(text, stamp.hour, 2);
  *at++ = ':';
  at = PutDigits(at, stamp.minute, 2);
  PutText(text, static_cast<size_t>(at - text), out, capacity);
}
