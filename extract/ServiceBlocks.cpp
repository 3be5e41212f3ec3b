/*
 * Checks service-block data from the archive before the backend uses it. A security descriptor's
 * header, owner, group, SACL and DACL are walked down to every ACE and SID to keep each offset and
 * size inside the given bytes. A stream name is held to the single form ":name" with an optional
 * ":$DATA". ApplyServiceBlock passes the current block to ApplySecurity or WriteAlternateStream by
 * its exact name.
 */
#include "extract/ServiceBlocks.h"

#include <cstring>
#include "archive/ArchiveReader.h"
#include "platform/Endian.h"

namespace {

// Revision, padding, the 16-bit control word at offset 2, then the owner, group, SACL and DACL
// offsets as 32-bit values at 4, 8, 12 and 16.
constexpr size_t kDescriptorHeadSize = 20;
constexpr uint8_t kDescriptorRevision = 1;
constexpr uint16_t kSelfRelative = 0x8000;
constexpr uint16_t kDaclPresent = 0x0004;
constexpr uint16_t kSaclPresent = 0x0010;
constexpr size_t kAclHeadSize = 8;
constexpr size_t kAceHeadSize = 4;
constexpr size_t kSidHeadSize = 8;
constexpr uint8_t kMaxSubAuthorities = 15;


// A SID at [offset, limit): revision 1, at most 15 sub-authorities, all inside.
bool SidFits(const uint8_t* data, size_t offset, size_t limit) {
  // The offset is tested against the limit first, so the unsigned subtraction cannot wrap. A SID
  // is a revision byte, a count byte and a 6-byte authority, then 4 bytes per sub-authority: with
  // 2 it needs 8 + 8 = 16 bytes.
  if (offset > limit || limit - offset < kSidHeadSize) return false;
  const uint8_t* sid = data + offset;
  if (sid[0] != 1 || sid[1] > kMaxSubAuthorities) return false;
  return limit - offset >= kSidHeadSize + 4u * sid[1];
}

// ACE types whose body is an access mask followed by a SID (allowed, denied, audit, alarm,
// their callback forms, label, resource attribute, scoped policy).
bool IsMaskSidAce(uint8_t type) {
  return type <= 0x03 || type == 0x09 || type == 0x0A || type == 0x0D || type == 0x0E ||
         (type >= 0x11 && type <= 0x14);
}
// Object ACE types: mask, flags, up to two GUIDs, then the SID.
bool IsObjectAce(uint8_t type) {
  return (type >= 0x05 && type <= 0x08) || type == 0x0B || type == 0x0C || type == 0x0F ||
         type == 0x10;
}

bool AclFits(const uint8_t* data, size_t size, size_t offset) {
  // An ACL may not start inside the 20-byte header.
  if (offset < kDescriptorHeadSize || offset > size || size - offset < kAclHeadSize) return false;
  const uint8_t* acl = data + offset;
  const size_t aclSize = LoadLe16(acl + 2);
  const size_t aceCount = LoadLe16(acl + 4);
  // The declared ACL size bounds every ACE walk below it.
  if ((acl[0] != 2 && acl[0] != 4) || aclSize < kAclHeadSize || aclSize > size - offset) {
    return false;
  }
  size_t at = offset + kAclHeadSize;
  const size_t end = offset + aclSize;
  for (size_t i = 0; i < aceCount; ++i) {
    // Each ACE size is held within end - at, so at never passes end and this difference stays
    // valid.
    if (end - at < kAceHeadSize) return false;
    const uint8_t type = data[at];
    const size_t aceSize = LoadLe16(data + at + 2);
    if (aceSize < kAceHeadSize || aceSize > end - at) return false;
    const size_t aceEnd = at + aceSize;
    size_t body = at + kAceHeadSize;
    if (IsMaskSidAce(type)) {
      // The 4-byte access mask, then the SID up to the ACE's end.
      if (aceEnd - body < 4 || !SidFits(data, body + 4, aceEnd)) return false;
    } else if (IsObjectAce(type)) {
      // Mask and flags take 8 bytes. Flag bit 1 and bit 2 each add a 16-byte GUID, so flags 3 put
      // the SID 40 bytes past the ACE head.
      if (aceEnd - body < 8) return false;
      const uint32_t flags = LoadLe32(data + body + 4);
      body += 8;
      if (flags & 1) body += 16;
      if (flags & 2) body += 16;
      if (body > aceEnd || !SidFits(data, body, aceEnd)) return false;
    }
    // ACEs of other types are checked only for their size and skipped.
    at = aceEnd;
  }
  return true;
}

bool OptionalSidFits(const uint8_t* data, size_t size, uint32_t offset) {
  // Offset 0 means the SID is absent.
  if (offset == 0) return true;
  return offset >= kDescriptorHeadSize && SidFits(data, offset, size);
}

bool SameUnitsNoCase(const WideChar* units, size_t count, const char* ascii) {
  if (std::strlen(ascii) != count) return false;
  for (size_t i = 0; i < count; ++i) {
    WideChar c = units[i];
    // Only ASCII letters are folded, which is enough for the fixed names compared here.
    if (c >= 'a' && c <= 'z') c = static_cast<WideChar>(c - 'a' + 'A');
    char a = ascii[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (c != static_cast<WideChar>(a)) return false;
  }
  return true;
}

}  // namespace

bool IsWellFormedSecurityDescriptor(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kDescriptorHeadSize) return false;
  const uint32_t control = LoadLe16(data + 2);
  if (data[0] != kDescriptorRevision || (control & kSelfRelative) == 0) return false;
  if (!OptionalSidFits(data, size, LoadLe32(data + 4))) return false;
  if (!OptionalSidFits(data, size, LoadLe32(data + 8))) return false;
  const uint32_t sacl = LoadLe32(data + 12), dacl = LoadLe32(data + 16);
  // A SACL or DACL is walked only when its control bit is set and its offset is nonzero.
  if ((control & kSaclPresent) != 0 && sacl != 0 && !AclFits(data, size, sacl)) return false;
  if ((control & kDaclPresent) != 0 && dacl != 0 && !AclFits(data, size, dacl)) return false;
  return true;
}

bool IsUsableStreamName(const WideChar* units, size_t count) {
  if (units == nullptr || count < 2 || units[0] != ':') return false;
  size_t nameEnd = count;  // the stream's own name is units [1, nameEnd)
  for (size_t i = 1; i < count; ++i) {
    const WideChar c = units[i];
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/') return false;
    if (c == ':') {
      if (nameEnd != count) return false;  // a third colon
      nameEnd = i;
    }
  }
  if (nameEnd == 1) return false;  // "::$DATA" and "::" name the file's main data
  // Only the data type may follow the name; "$DATA" as a name is the main stream's type.
  if (nameEnd != count && !SameUnitsNoCase(units + nameEnd + 1, count - nameEnd - 1, "$DATA")) {
    return false;
  }
  // With ":s:$DATA", nameEnd is 2, the suffix matches "$DATA" and "s" is not "$DATA", so the name
  // is accepted. ":$data" is refused here because the comparison ignores case.
  return !SameUnitsNoCase(units + 1, nameEnd - 1, "$DATA");
}

void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& reader,
                       const char* targetName, const WideChar* wideTargetName) {
  const char* name = reader.service.name;
  if (std::strcmp(name, "ACL") == 0) {
    if (options.restoreSecurity) ApplySecurity(reader, targetName, wideTargetName);
  } else if (std::strcmp(name, "STM") == 0) {
    WriteAlternateStream(reader, targetName, wideTargetName);
  }
}
