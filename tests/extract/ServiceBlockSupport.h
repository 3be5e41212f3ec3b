// Hand-built security descriptors and "STM"/"ACL" service blocks for the service-block tests.
#pragma once
#include <string>
#include <vector>
#include "tests/archive/ArchiveTestSupport.h"

namespace service_test {

using archive_test::Bytes;
using archive_test::Put16;
using archive_test::Put32;
using archive_test::Put8;

// S-1-5-32-544 (16 bytes) and S-1-1-0 (12 bytes).
inline Bytes AdminsSid() { return {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0}; }
inline Bytes EveryoneSid() { return {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}; }

// A self-relative descriptor: owner and group Administrators, a DACL granting Everyone all
// access. Offsets: owner 20, group 36, DACL 52; 80 bytes.
inline Bytes GoodDescriptor() {
  Bytes d;
  Put8(d, 1);
  Put8(d, 0);
  Put16(d, 0x8004);  // self-relative, DACL present
  Put32(d, 20);
  Put32(d, 36);
  Put32(d, 0);
  Put32(d, 52);
  archive_test::PutBytes(d, AdminsSid());
  archive_test::PutBytes(d, AdminsSid());
  Put8(d, 2);       // ACL revision
  Put8(d, 0);
  Put16(d, 28);     // ACL size
  Put16(d, 1);      // ACE count
  Put16(d, 0);
  Put8(d, 0);       // ACCESS_ALLOWED
  Put8(d, 0);
  Put16(d, 20);     // ACE size
  Put32(d, 0x001F01FF);
  archive_test::PutBytes(d, EveryoneSid());
  return d;
}

inline Bytes Utf16(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) Put16(b, c);
  return b;
}

// A stored service block with its data.
inline Bytes ServiceBlockBytes(const std::string& name, const Bytes& serviceData, const Bytes& data) {
  archive_test::EntryFields f;
  f.type = 0x7A;
  f.name = archive_test::NameBytes(name);
  f.tail = serviceData;
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(data.size());
  f.dataCrc = Crc32(data.data(), data.size());
  f.attributes = 0;
  return archive_test::Concat({archive_test::EntryHeader(f), data});
}

}  // namespace service_test
