// The script of a self-extracting module: the comment of the archive it carries.
#pragma once
#include <cstdint>

// Opens archivePath as an archive and reads its comment. On success *length is the comment's byte
// length and *text a fresh heap block (MemAlloc) of length + 1 bytes holding the comment and a NUL.
// When the file cannot be opened (TextCannotOpen logged), holds no archive (TextUnknownArchive
// logged) or has no comment, both stay as they were. When the copy cannot be allocated the run ends
// through OutOfMemory (TextOutOfMemory, exit code 8), as for every other allocation.
void LoadScript(const char* archivePath, char** text, int32_t* length);
