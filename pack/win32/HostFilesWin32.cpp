/*
 * Windows form of the host-file calls: IdentityOf takes the volume serial number and the 64-bit
 * file index from a briefly opened handle, and ReplaceWithFile moves a file over an existing one.
 */
#include <windows.h>

#include "pack/HostFiles.h"

#include "platform/FileSystem.h"

FileIdentity IdentityOf(const char* name, const WideChar* wide) {
  FileIdentity id;
  HANDLE h;
  // Access 0 with every share mode only reads metadata and does not block other openers; backup
  // semantics lets directories open too.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (UseWideName(wide)) {
    h = CreateFileW(reinterpret_cast<const wchar_t*>(wide), 0, share, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  } else {
    h = CreateFileA(name, 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    id.device = info.dwVolumeSerialNumber;
    id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.valid = true;
  }
  CloseHandle(h);
  return id;
}

bool ReplaceWithFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
