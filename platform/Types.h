// Basic types and sizes shared by every subsystem.
#pragma once
#include <cstddef>
#include <cstdint>

// Wide strings are UTF-16 on every build (wchar_t is 32 bits on POSIX).
using WideChar = char16_t;

// Path and name buffers hold 1023 characters and a terminator.
constexpr size_t kPathCapacity = 1024;
// Script lines, loaded texts and the password have fixed buffers too; longer input is cut.
constexpr size_t kScriptLineCapacity = 4096;
constexpr size_t kTextCapacity = 256;
constexpr size_t kPasswordCapacity = 128;
