// The checks made before a service block from the archive reaches the system: security
// descriptors whose offsets, ACLs and SIDs must lie inside the data, and stream names that
// must name a stream of the file and nothing else.
#include <gtest/gtest.h>

#include <string>
#include "extract/ServiceBlocks.h"
#include "tests/extract/ServiceBlockSupport.h"

namespace {

using namespace service_test;

bool Check(const Bytes& d) { return IsWellFormedSecurityDescriptor(d.data(), d.size()); }
void Set32(Bytes& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Set16(Bytes& d, size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v);
  d[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(SecurityDescriptorCheck, WellFormedDescriptorPasses) {
  EXPECT_TRUE(Check(GoodDescriptor()));
  // No owner, no group, a null DACL: nothing to point outside.
  Bytes bare = GoodDescriptor();
  Set32(bare, 4, 0);
  Set32(bare, 8, 0);
  Set32(bare, 16, 0);
  EXPECT_TRUE(Check(bare));
  // SACL flag without an offset: no SACL.
  Bytes flagged = GoodDescriptor();
  Set16(flagged, 2, 0x8014);
  EXPECT_TRUE(Check(flagged));
}

TEST(SecurityDescriptorCheck, EveryTruncationIsRefused) {
  const Bytes good = GoodDescriptor();
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(IsWellFormedSecurityDescriptor(good.data(), n)) << n;
  }
  EXPECT_FALSE(IsWellFormedSecurityDescriptor(nullptr, 0));
}

TEST(SecurityDescriptorCheck, HostileFieldsAreRefused) {
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
    int width;
  };
  const Damage cases[] = {
      {"revision 2", 0, 2, 8},
      {"not self-relative", 2, 0x0004, 16},
      {"owner offset past the end", 4, 80, 32},
      {"owner offset far away", 4, 0xFFFFFFF0u, 32},
      {"owner offset inside the header", 4, 4, 32},
      {"group offset cuts the SID", 8, 70, 32},
      {"owner SID revision", 20, 2, 8},
      {"owner SID with 16 sub-authorities", 21, 16, 8},
      {"group SID claims more than the data", 37, 15, 8},
      {"DACL offset past the end", 16, 100, 32},
      {"DACL offset inside the header", 16, 8, 32},
      {"ACL revision", 52, 7, 8},
      {"ACL size past the end", 54, 29, 16},
      {"ACL size below its header", 54, 4, 16},
      {"two ACEs where one fits", 56, 2, 16},
      {"ACE size 0", 62, 0, 16},
      {"ACE size past the ACL", 62, 24, 16},
      {"ACE SID claims more than the ACE", 69, 5, 8},
  };
  for (const Damage& c : cases) {
    Bytes d = GoodDescriptor();
    if (c.width == 8) d[c.at] = static_cast<uint8_t>(c.value);
    if (c.width == 16) Set16(d, c.at, c.value);
    if (c.width == 32) Set32(d, c.at, c.value);
    EXPECT_FALSE(Check(d)) << c.what;
  }
  // A SACL present and pointing nowhere sensible.
  Bytes sacl = GoodDescriptor();
  Set16(sacl, 2, 0x8014);
  Set32(sacl, 12, 78);
  EXPECT_FALSE(Check(sacl));
}

TEST(SecurityDescriptorCheck, ObjectAceSidMustFit) {
  // DACL with one object ACE: mask, flags (both GUIDs), two GUIDs, SID.
  Bytes d = GoodDescriptor();
  d.resize(52);
  Bytes acl;
  Put8(acl, 2);
  Put8(acl, 0);
  Put16(acl, 8 + 4 + 4 + 4 + 32 + 12);
  Put16(acl, 1);
  Put16(acl, 0);
  Put8(acl, 5);  // ACCESS_ALLOWED_OBJECT
  Put8(acl, 0);
  Put16(acl, 4 + 4 + 4 + 32 + 12);
  Put32(acl, 1);
  Put32(acl, 3);
  acl.insert(acl.end(), 32, 0xAB);
  archive_test::PutBytes(acl, EveryoneSid());
  archive_test::PutBytes(d, acl);
  EXPECT_TRUE(Check(d));
  Bytes cut = d;
  Set16(cut, 52 + 2, 8 + 4 + 4 + 4 + 32 + 8);  // ACL and ACE end inside the SID
  Set16(cut, 52 + 8 + 2, 4 + 4 + 4 + 32 + 8);
  EXPECT_FALSE(Check(cut));
}

TEST(StreamNameCheck, TableOfNames) {
  struct Case {
    std::u16string name;
    bool usable;
  };
  const Case cases[] = {
      {u":meta", true},
      {u":meta:$DATA", true},
      {u":meta:$data", true},
      {u":流", true},
      {u":a b.txt", true},
      {u"", false},
      {u":", false},
      {u"meta", false},
      {u"::$DATA", false},       // the file's own data
      {u"::$data", false},
      {u"::", false},
      {u":$DATA", false},
      {u":a:", false},
      {u":a:$INDEX_ALLOCATION", false},
      {u":a:b:$DATA", false},
      {u":..\\..\\evil", false},
      {u":a/b", false},
      {u"\\evil", false},
      {u":a\x01", false},
      {u":a\tb", false},
      {std::u16string(u":a\0b", 4), false},
  };
  for (const Case& c : cases) {
    const std::u16string& n = c.name;
    std::vector<WideChar> units(n.begin(), n.end());
    EXPECT_EQ(IsUsableStreamName(units.data(), units.size()), c.usable)
        << std::string(n.begin(), n.end());
  }
  EXPECT_FALSE(IsUsableStreamName(nullptr, 0));
}

}  // namespace
