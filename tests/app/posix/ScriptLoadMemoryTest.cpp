// LoadScript when the copy of the script cannot be allocated: the run ends with the
// out-of-memory exit code, as every failed allocation does; it never goes on as if the
// installer had no script.
//
// This program provides the heap calls itself (they stand in for platform/posix/Memory, whose
// object is then not linked in), so that one allocation of a chosen size can be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run/ErrorReport.h"
#include "app/ScriptLoad.h"
#include "platform/Memory.h"
#include "tests/extract/ExtractTestSupport.h"

namespace {
// 0: every allocation is served.
size_t refusedSize = 0;
}  // namespace

void* MemAlloc(size_t bytes) {
  if (refusedSize != 0 && bytes == refusedSize) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}
void MemFree(void* block) { std::free(block); }
void* MemRealloc(void* block, size_t bytes) {
  if (refusedSize != 0 && bytes == refusedSize) return nullptr;
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}

namespace {

using archive_test::Bytes;
using extract_test::ArchiveBytes;
using extract_test::Line;
using extract_test::RunEnded;
using extract_test::TextBytes;

Bytes CommentBlock(const std::string& text) {
  archive_test::EntryFields f;
  f.type = 0x7A;
  f.name = archive_test::NameBytes("CMT");
  f.packedSize = f.unpackedSize = static_cast<uint32_t>(text.size());
  f.dataCrc = Crc32(text.data(), text.size());
  f.attributes = 0;
  Bytes block = archive_test::EntryHeader(f);
  archive_test::PutText(block, text);
  return block;
}

class ScriptLoadMemoryTest : public extract_test::ExtractTest {
 protected:
  void TearDown() override {
    refusedSize = 0;
    extract_test::ExtractTest::TearDown();
  }
};

TEST_F(ScriptLoadMemoryTest, NoMemoryForTheScriptCopyEndsTheRunWithCode8) {
  // A length no other allocation of the load asks for: the copy takes length + 1 bytes.
  const std::string script = "Silent=1\r\nSetup=setup.exe\r\n" + std::string(4000, ';');
  ArchiveBytes archive;
  archive.Raw(CommentBlock(script)).Stored("a.txt", TextBytes("abc"));
  const std::string path = WriteArchive(archive.End(), "setup.kiv");

  char* text = nullptr;
  int32_t length = 0;
  refusedSize = script.size() + 1;
  int32_t code = -1;
  try {
    LoadScript(path.c_str(), &text, &length);
  } catch (const RunEnded& end) {
    code = end.code;
  }
  refusedSize = 0;
  EXPECT_EQ(code, ExitNoMemory);
  EXPECT_EQ(text, nullptr);
  ASSERT_FALSE(hooks.errors.empty());
  EXPECT_EQ(hooks.errors.back(), Line("\xE6\xB2\xA1\xE6\x9C\x89\xE8\xB6\xB3\xE5\xA4\x9F\xE7\x9A\x84"
                                      "\xE5\x86\x85\xE5\xAD\x98", ""));
}

}  // namespace
