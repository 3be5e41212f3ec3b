// The texts the extraction driver writes: TextUnknownMethod, TextCannotCreateFolder,
// TextEncryptedCrcFailed, TextCrcFailed, TextBadPassword, TextSkipping (an ordinary line), and, with no built-in text (no line
// results unless a translation supplies one), TextNothingExtracted, TextDeviceTarget and
// TextRetrySafeName.
#pragma once
#include "ui/TextIds.h"
