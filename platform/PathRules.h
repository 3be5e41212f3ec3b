// Taking paths apart and making archive names safe to create below the destination folder.
// Pure functions on caller buffers: no file-system access here (see FileSystem.h).
//
// A separator is a backslash or a forward slash. Narrow walks that look for separators,
// dots or colons are double-byte aware (Dbcs.h), so a trail byte equal to a backslash is
// never taken for a separator. Path buffers hold kPathCapacity units.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/Types.h"

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsPathSeparator(WideChar c) { return c == u'\\' || c == u'/'; }

// The final component: after the last separator, else after a drive colon ("C:name" gives
// "name"), else the path itself.
const char* NameOfPath(const char* path);
const WideChar* NameOfPath(const WideChar* path);
inline char* NameOfPath(char* path) {
  return const_cast<char*>(NameOfPath(static_cast<const char*>(path)));
}
inline WideChar* NameOfPath(WideChar* path) {
  return const_cast<WideChar*>(NameOfPath(static_cast<const WideChar*>(path)));
}
// The first byte of the last character; the string itself when empty.
const char* LastCharOf(const char* s);
// The part before the final component, with its trailing separator ("C:name" gives "C:").
// False when it does not fit outSize (out is then empty).
bool CopyFolderPart(const char* path, char* out, size_t outSize);
// Cuts the path to its folder in place: "C:\name" -> "C:\", "\name" -> "\", "a\b\c" -> "a\b",
// a bare name -> "".
void TruncateToFolder(char* path);
// The last dot in the final component, or null.
const char* ExtensionOf(const char* name);
// True when the name's extension equals ext (given without its dot), ignoring case.
bool HasExtension(const char* name, const char* ext);
// An asterisk or question mark in the wide name when it is given and non-empty, else in the
// narrow one.
bool HasWildcards(const char* name, const WideChar* wide = nullptr);
// First character (upper-cased as OEM) A to Z and second a colon.
bool IsDriveLetterPath(const char* path);
// "C:\" for a drive path, "\\srv\share\" for a share path (only backslashes count), else "".
// False when the root does not fit outSize (out is then empty).
bool RootOfPath(const char* path, char* out, size_t outSize);
// True for a relative path that stays below the folder it is taken in: not empty, no leading
// separator (a root or "\\server\share"), no colon (a drive or a stream), and no component
// made of dots and spaces with two dots or more ("..", and "... " that the system reads as
// "..").
bool IsContainedRelativePath(const char* path);

// The last digit of the volume number in a volume file name (see the volume rules).
const char* VolumeNumberEnd(const char* name);
inline char* VolumeNumberEnd(char* name) {
  return const_cast<char*>(VolumeNumberEnd(static_cast<const char*>(name)));
}

// The safe remainder of an archive name: the position after the last "\..\" group, then,
// repeatedly, drive prefixes, "\\server\share\" and runs of separators and dots are skipped;
// a remainder of exactly ".." becomes empty. Returns a pointer into the name.
const char* StripUnsafePrefix(const char* name);
const WideChar* StripUnsafePrefix(const WideChar* name);
// The same, copying the remainder to out (which may be the name's own buffer). False when the
// remainder does not fit outSize (out is then empty): a cut name is never used.
bool StripUnsafePrefix(const char* name, char* out, size_t outSize);
bool StripUnsafePrefix(const WideChar* name, WideChar* out, size_t outUnits);

// False for the empty name, a colon at index 2 or later, a character below 0x20, or any of
// ? * < > | " .
bool IsSafeFileName(const char* name);
// Replaces forbidden characters by "_" in place: strict: ? * < > | " and characters below
// 0x20; lenient: ? and * only. In both modes a colon at index 2 or later; a drive colon stays.
void SanitizeFileName(char* name, bool strict);
// Forward slashes become backslashes (double-byte aware). With out given (and not the
// source), the source is copied first and must fit outSize, else out is made empty; without
// out the source is changed in place. Returns the string changed.
char* SlashesToBackslashes(char* src, char* out = nullptr, size_t outSize = 0);
