// The system version tests of the user interface, read once from the system.
#pragma once

// The major version on the NT platform, 0 on the Windows 9x platform.
unsigned SystemVersion();
// True on Windows 95: the 9x platform with a build number below 1998.
bool IsWindows95();
