// FileView: a mapping at any offset shows the file's bytes; ranges outside the view are
// refused; a page cut off by shortening the file is reported by Visit, not a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "run/DiskFile.h"
#include "platform/FileView.h"
#include "tests/common/FileTestSupport.h"

namespace filetest {
namespace {

using FileViewTest = FileTest;

void Sum(void* context, const uint8_t* bytes, size_t length) {
  auto* sum = static_cast<uint64_t*>(context);
  for (size_t i = 0; i < length; ++i) *sum += bytes[i];
}

std::string Numbered(size_t n) {
  std::string b(n, '\0');
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i % 251);
  return b;
}

uint64_t SumOf(const std::string& bytes, size_t from, size_t length) {
  uint64_t sum = 0;
  for (size_t i = from; i < from + length; ++i) sum += static_cast<uint8_t>(bytes[i]);
  return sum;
}

TEST_F(FileViewTest, MapsAnyOffset) {
  const auto bytes = Numbered(20000);
  const std::string path = Path("view.bin");
  WriteWhole(path, bytes);
  DiskFile file;
  ASSERT_TRUE(file.OpenExisting(path.c_str()));
  FileView view;
  for (uint64_t offset : {uint64_t{0}, uint64_t{1}, uint64_t{4095}, uint64_t{4096},
                          uint64_t{12345}}) {
    SCOPED_TRACE(offset);
    ASSERT_TRUE(view.Map(file.Handle(), offset, 5000));
    EXPECT_EQ(5000u, view.Size());
    EXPECT_EQ(0, std::memcmp(view.Data(), bytes.data() + offset, 5000));
    uint64_t sum = 0;
    EXPECT_TRUE(view.Visit(100, 200, Sum, &sum));
    EXPECT_EQ(SumOf(bytes, offset + 100, 200), sum);
  }
  EXPECT_FALSE(view.Visit(4900, 101, Sum, nullptr));
  EXPECT_FALSE(view.Visit(5001, 0, Sum, nullptr));
  EXPECT_FALSE(view.Map(file.Handle(), 0, 0));
  EXPECT_FALSE(view.IsMapped());
  DiskFile closed;
  EXPECT_FALSE(view.Map(closed.Handle(), 0, 10));
}

TEST_F(FileViewTest, ShortenedFileIsAFailedVisit) {
  const std::string path = Path("view.bin");
  WriteWhole(path, Numbered(64 * 1024));
  DiskFile file;
  ASSERT_TRUE(file.OpenExisting(path.c_str()));
  FileView view;
  ASSERT_TRUE(view.Map(file.Handle(), 0, 64 * 1024));
  ASSERT_EQ(0, truncate(path.c_str(), 8192));
  uint64_t sum = 0;
  EXPECT_FALSE(view.Visit(0, 64 * 1024, Sum, &sum));
  // Still usable afterwards, and the part that is left reads.
  sum = 0;
  EXPECT_TRUE(view.Visit(0, 8192, Sum, &sum));
  EXPECT_FALSE(view.Visit(16384, 4096, Sum, &sum));
}

}  // namespace
}  // namespace filetest
