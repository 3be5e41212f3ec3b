// The module's extraction: every entry of its own archive into the current folder.
#pragma once

// Extracts the whole archive at archivePath (the module's own file) with full paths into the
// current folder, applying "ACL" service blocks. The outcome is in Run(): the merged exit
// code and the count of logged error lines. Fatal failures end the process through EndRun.
void RunExtraction(const char* archivePath);
