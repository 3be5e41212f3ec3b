/*
 * Reads the system version once and answers two tests from that copy: the NT major version, or 0
 * on any other platform, and whether a 9x build number is below the first Windows 98 build.
 */
#include "ui/module/SystemVersion.h"

#include <windows.h>

namespace {

// The first build of Windows 98.
constexpr WORD kFirstWindows98Build = 1998;

const OSVERSIONINFOA& Version() {
  static OSVERSIONINFOA info;
  // A zero size marks the copy as still unread.
  if (info.dwOSVersionInfoSize == 0) {
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&info);
#pragma GCC diagnostic pop
  }
  return info;
}

}  // namespace

unsigned SystemVersion() {
  const OSVERSIONINFOA& info = Version();
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwMajorVersion : 0;
}

bool IsWindows95() {
  const OSVERSIONINFOA& info = Version();
  return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && LOWORD(info.dwBuildNumber) < kFirstWindows98Build;
}
