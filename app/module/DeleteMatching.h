// Delete: files and folders of the destination removed before extraction.
#pragma once

// Deletes what mask matches in the destination (the current folder), one folder level:
// attributes cleared first, folders with their contents through the shell, and a locked file
// moved aside to "NAME.N.tmp" and (Windows NT) deleted at the next restart. A mask that could
// reach outside the destination (absolute, a drive or share, a ".." component) or does not
// fit is skipped with a log line; at a drive root a wildcard mask stops at the first folder.
void DeleteMatching(const char* mask);
