// The texts of the replace prompt that do not need the system: sizes with a thousands
// separator, and the fallback date and time of a file when the user's locale formats cannot
// be had. The module fills in the user's separator and locale formats (ui/module/Prompts.h).
#pragma once
#include <cstddef>
#include <cstdint>

struct FileStamp;

// Room for a formatted size: 20 digits, 6 separators, NUL.
constexpr size_t kNumberTextCapacity = 27;
// Room for a date or a time in the user's format (the system's own limit for either is 80).
constexpr size_t kDateTextCapacity = 50;

// Writes value in decimal with separator between groups of three digits, counted from the
// right ("1,234,567"); a separator of 0 leaves the digits ungrouped. Returns the length, or 0
// (and an empty out) when capacity is too small for the whole number: a cut size would be a
// wrong size.
size_t GroupDigits(uint64_t value, char separator, char* out, size_t capacity);

// The fallback forms of a stamp: "YYYY-MM-DD" and "HH:MM" (no seconds). A stamp that is not a
// valid date (a damaged header's time) gives "?" for both.
void FormatStampDate(const FileStamp& stamp, char* out, size_t capacity);
void FormatStampTime(const FileStamp& stamp, char* out, size_t capacity);
