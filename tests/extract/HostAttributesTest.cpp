// Attributes by the host that stored an entry: hosts 3 to 5 store permission bits, which are
// never applied as attributes (a file becomes a plain file, a folder a plain folder); hosts
// 0 to 2 keep what they stored. The same program runs on the Windows side, where the raw bits
// would give read-only, system and temporary attributes.
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "tests/extract/ExtractTestSupport.h"

namespace extract_test {
namespace {

using archive_test::EntryFields;
using archive_test::NameBytes;

constexpr uint32_t kPlainFile = 0x20;
constexpr uint32_t kPlainFolder = 0x10;
constexpr uint32_t kReadOnlyFile = 0x21;
// Permission bits as hosts 3 to 5 store them (type bits included). 0755 and 0555 have bit 0
// set, which read as an attribute means read-only; 0644 has the system (0x04) and temporary
// (0x100) bits.
constexpr uint32_t kMode0755File = 0100755;
constexpr uint32_t kMode0644File = 0100644;
constexpr uint32_t kMode0555Folder = 040555;

class HostAttributesTest : public ExtractTest {};

EntryFields FieldsFor(const std::string& name, uint8_t host, uint32_t attributes, bool folder,
                      const Bytes& data) {
  EntryFields f;
  f.name = NameBytes(name);
  f.host = host;
  f.attributes = attributes;
  if (folder) f.flags = 0x00E0;
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(data.size());
  f.dataCrc = Crc32(data.data(), data.size());
  return f;
}

TEST_F(HostAttributesTest, PermissionBitsOfUnixTypeHostsBecomePlainAttributes) {
  struct Case {
    uint8_t host;
    const char* name;
    uint32_t stored;
    bool folder;
    uint32_t expected;
  };
  const Case cases[] = {
      {3, "h3-0755.txt", kMode0755File, false, kPlainFile},
      {3, "h3-0644.txt", kMode0644File, false, kPlainFile},
      {3, "h3-folder", kMode0555Folder, true, kPlainFolder},
      {4, "h4-0755.txt", kMode0755File, false, kPlainFile},
      {4, "h4-folder", kMode0555Folder, true, kPlainFolder},
      {5, "h5-0755.txt", kMode0755File, false, kPlainFile},
      {5, "h5-0644.txt", kMode0644File, false, kPlainFile},
      {5, "h5-folder", kMode0555Folder, true, kPlainFolder},
      // Hosts that store attributes keep them: read-only stays read-only.
      {2, "h2-readonly.txt", kReadOnlyFile, false, kReadOnlyFile},
      {0, "h0-readonly.txt", kReadOnlyFile, false, kReadOnlyFile},
  };
  ArchiveBytes archive;
  const Bytes data = TextBytes("payload");
  for (const Case& c : cases) {
    archive.Entry(FieldsFor(c.name, c.host, c.stored, c.folder, c.folder ? Bytes() : data),
                  c.folder ? Bytes() : data);
  }
  // A file inside a folder of host 3: the folder must stay open for it.
  archive.Entry(FieldsFor("h3-folder\\inner.txt", 3, kMode0644File, false, data), data);

  EXPECT_EQ(0, Extract(WriteArchive(archive.End())));
  EXPECT_TRUE(hooks.errors.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = (dest / c.name).string();
    EXPECT_EQ(GetAttributes(target.c_str()), c.expected);
  }
  EXPECT_EQ(ReadAll(dest / "h3-folder" / "inner.txt"), data);
  EXPECT_EQ(GetAttributes((dest / "h3-folder" / "inner.txt").string().c_str()), kPlainFile);

  // Read-only results must not stop the scratch folder from being removed.
  for (const Case& c : cases) SetAttributes((dest / c.name).string().c_str(), nullptr, 0);
}

}  // namespace
}  // namespace extract_test
