// "ACL" and "STM" blocks on Windows: security descriptors put on the extracted file (with
// the security and restore privileges when the process may enable them), and alternate data
// streams written beside the file's data without leaving a trace in its times or its
// read-only attribute. Only the NT family keeps either.
#include <windows.h>

#include <cstring>
#include "run/ErrorReport.h"
#include "archive/ArchiveComment.h"
#include "archive/ArchiveReader.h"
#include "extract/ServiceBlocks.h"
#include "platform/DirScan.h"
#include "platform/Endian.h"
#include "run/DiskFile.h"
#include "platform/FileSystem.h"
#include "run/GrowArray.h"
#include "platform/win32/ExtendedPath.h"

namespace {

// The stream's full name: the file's name, the stream name and a terminator.
constexpr size_t kStreamNameCapacity = 1026;
constexpr DWORD kBaseInformation =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
constexpr uint32_t kReadOnlyAttribute = 0x01;

bool privilegesTried = false;
bool securityPrivilegeHeld = false;

bool IsNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

bool EnableOnePrivilege(HANDLE token, const char* name) {
  TOKEN_PRIVILEGES privileges;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) return false;
  if (!AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) return false;
  // AdjustTokenPrivileges succeeds also when it assigned nothing.
  return GetLastError() == ERROR_SUCCESS;
}

void EnablePrivileges() {
  if (privilegesTried) return;
  privilegesTried = true;
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return;
  if (EnableOnePrivilege(token, "SeSecurityPrivilege")) securityPrivilegeHeld = true;
  EnableOnePrivilege(token, "SeRestorePrivilege");
  CloseHandle(token);
}

size_t UnitLength(const WideChar* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

void ToFiletime(FileTime t, FILETIME& out) {
  out.dwLowDateTime = static_cast<DWORD>(t);
  out.dwHighDateTime = static_cast<DWORD>(t >> 32);
}

}  // namespace

void ApplySecurity(ArchiveReader& reader, const char* targetName, const WideChar* wideTargetName) {
  if (!IsNtFamily()) return;
  GrowArray<uint8_t> descriptor;
  if (!ReadServiceData(reader, &descriptor, nullptr)) return;
  // The system reads the descriptor through its own offsets: one that points outside the
  // data is refused here rather than handed on.
  if (!IsWellFormedSecurityDescriptor(descriptor.items, descriptor.count)) {
    RecordExitCode(ExitMinor);
    return;
  }
  EnablePrivileges();
  const DWORD information = kBaseInformation | (securityPrivilegeHeld ? SACL_SECURITY_INFORMATION : 0);
  auto* sd = static_cast<PSECURITY_DESCRIPTOR>(descriptor.items);
  WideChar buffer[kExtendedPathCapacity];
  const WideChar* use = SystemWideName(targetName, wideTargetName, buffer);
  const BOOL ok = use != nullptr ? SetFileSecurityW(reinterpret_cast<LPCWSTR>(use), information, sd)
                                 : SetFileSecurityA(targetName, information, sd);
  if (!ok) RecordExitCode(ExitMinor);
}

void WriteAlternateStream(ArchiveReader& reader, const char* targetName,
                          const WideChar* wideTargetName) {
  if (!IsNtFamily()) return;
  const std::vector<uint8_t>& raw = reader.service.serviceData;
  const size_t streamUnits = raw.size() / 2;
  WideChar streamName[kStreamNameCapacity];
  if (streamUnits >= kStreamNameCapacity) {
    RecordExitCode(ExitDamaged);
    return;
  }
  for (size_t i = 0; i < streamUnits; ++i) {
    streamName[i] = LoadLe16(raw.data() + 2 * i);
  }
  streamName[streamUnits] = 0;
  // A name from the archive must name a stream of this file, never the file's own data, a
  // file elsewhere or a device.
  if (!IsUsableStreamName(streamName, streamUnits)) {
    RecordExitCode(ExitDamaged);
    return;
  }

  // The base name; a one-letter name gets ".\" so that "a:stream" is not read as a drive.
  WideChar base[kPathCapacity];
  if (wideTargetName != nullptr && wideTargetName[0] != 0) {
    std::memcpy(base, wideTargetName, sizeof base);
    base[kPathCapacity - 1] = 0;
  } else if (MultiByteToWideChar(CP_ACP, 0, targetName, -1, reinterpret_cast<LPWSTR>(base),
                                 static_cast<int>(kPathCapacity)) == 0) {
    return;
  }
  WideChar target[kStreamNameCapacity];
  size_t length = UnitLength(base);
  if (length == 1) {
    target[0] = '.';
    target[1] = '\\';
    target[2] = base[0];
    length = 3;
  } else {
    std::memcpy(target, base, (length + 1) * sizeof(WideChar));
  }
  // The stream's full name must fit its buffer; a name that does not is damage.
  if (streamUnits + length >= kStreamNameCapacity) {
    RecordExitCode(ExitDamaged);
    return;
  }
  std::memcpy(target + length, streamName, (streamUnits + 1) * sizeof(WideChar));

  // The file's attributes and times as they are before the stream is written.
  FoundFile found;
  const bool haveFile = FindOne(targetName, wideTargetName, found);
  const bool readOnly = haveFile && (found.attributes & kReadOnlyAttribute) != 0;
  if (readOnly) SetAttributes(targetName, wideTargetName, found.attributes & ~kReadOnlyAttribute);

  // The stream itself.
  char narrowTarget[kStreamNameCapacity * 2];
  if (WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(target), -1, narrowTarget,
                          sizeof narrowTarget, nullptr, nullptr) == 0) {
    narrowTarget[0] = 0;
  }
  {
    DiskFile stream;
    // The wide form carries the name: the narrow one may not fit DiskFile's buffers.
    if (stream.CreateOrReport(narrowTarget, target)) {
      if (ReadServiceData(reader, nullptr, &stream)) {
        stream.Close();
      } else {
        // Removed while the file is still writable and before its times are put back.
        stream.CloseAndDelete();
      }
    }
  }

  // The stream write leaves no trace in the file's times.
  if (haveFile) {
    DiskFile file;
    if (file.OpenExisting(targetName, wideTargetName, true, true)) {
      FILETIME created, accessed, modified;
      ToFiletime(found.rawCreated, created);
      ToFiletime(found.rawAccessed, accessed);
      ToFiletime(found.rawModified, modified);
      // A time the lookup did not give is left alone.
      SetFileTime(reinterpret_cast<HANDLE>(file.Handle()), found.rawCreated ? &created : nullptr,
                  found.rawAccessed ? &accessed : nullptr, found.rawModified ? &modified : nullptr);
      file.Close();
    }
  }
  // A read-only file gets its attribute back.
  if (readOnly) SetAttributes(targetName, wideTargetName, found.attributes);
}
