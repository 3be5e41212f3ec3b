// The texts the archive reader writes: TextUnexpectedEnd, TextHeaderDamaged,
// TextEncryptedCrcFailed, TextUnknownArchive, TextArchiveHeaderDamaged. Comment and service
// data failures carry ids the string table lacks (TextServiceHeaderDamaged,
// TextServiceUnsupported, TextServiceDataDamaged): they are passed to the log (which writes
// nothing for them) and only their exit codes count.
#pragma once
#include "ui/TextIds.h"

// The name shown when a header is too damaged to have one.
constexpr const char* kUnknownName = "???";
