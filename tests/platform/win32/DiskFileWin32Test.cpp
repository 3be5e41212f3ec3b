// The Windows backend: devices and pipes (GetFileType), sharing, the system's local-time
// conversions, short names and names the ANSI code page cannot hold.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/FileTestSupport.h"
#include "platform/DirScan.h"
#include "run/DiskFile.h"
#include "platform/TimeStamp.h"

namespace {

using filetest::FileTest;

// Empty subclass, so these tests get their own suite name on top of FileTest.
class DiskFileWin32Test : public FileTest {};

// Copies each byte into one UTF-16 unit; right only for ASCII.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST_F(DiskFileWin32Test, TheNulDeviceIsACharacterDevice) {
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting("NUL"));
  EXPECT_TRUE(f.IsCharacterOrPipe());
  char buf[8];
  // Reading the NUL device gives zero bytes, the end of the data, at once.
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);
  DiskFile plain;
  ASSERT_TRUE(plain.CreateNew(Path("plain").c_str()));
  EXPECT_FALSE(plain.IsCharacterOrPipe());
}

TEST_F(DiskFileWin32Test, APipeGivesWhatItHasAndEndsWhenTheWriterGoes) {
  const char* pipeName = "\\\\.\\pipe\\kiv_platform_test_pipe";
  // Outbound byte pipe with one instance: the test writes at the server end and reads through
  // DiskFile as the client.
  HANDLE server = CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   65536, 65536, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  DiskFile f;
  ASSERT_TRUE(f.OpenExisting(pipeName));
  EXPECT_TRUE(f.IsCharacterOrPipe());
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(server, "hello", 5, &written, nullptr));
  char buf[30000];
  // The read returns the five bytes on hand; it does not wait to fill the 30000-byte buffer.
  EXPECT_EQ(f.Read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  CloseHandle(server);
  EXPECT_EQ(f.Read(buf, sizeof buf), 0);  // a broken pipe is the end of the data
  // The broken pipe must leave no error behind in the hooks' error list.
  EXPECT_TRUE(hooks.errors.empty());
}

TEST_F(DiskFileWin32Test, SharedWriteLetsAReaderIntoAFileBeingWritten) {
  DiskFile writer;
  ASSERT_TRUE(writer.CreateNew(Path("busy").c_str()));
  writer.Write("busy", 4);
  DiskFile reader;
  // The writer still holds the file; a plain open is refused, while the open with its last
  // argument true succeeds, as does setting sharedWrite before a plain open.
  EXPECT_FALSE(reader.OpenExisting(Path("busy").c_str()));
  EXPECT_TRUE(reader.OpenExisting(Path("busy").c_str(), nullptr, false, true));
  ASSERT_TRUE(reader.Close());
  reader.sharedWrite = true;
  EXPECT_TRUE(reader.OpenExisting(Path("busy").c_str()));
  EXPECT_EQ(reader.Length(), 4u);
}

TEST_F(DiskFileWin32Test, StampsAgreeWithTheSystemConversions) {
  const FileTime times[] = {FileTimeFromUnix(1152971130, 123456700),
                            FileTimeFromUnix(1137332730, 0), FileTimeFromUnix(315532800, 1),
                            FileTimeFromUnix(4354819198, 999999900)};
  for (FileTime t : times) {
    // FILETIME keeps the 64-bit count as low and high 32-bit halves.
    FILETIME utc = {static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}, local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    FileStamp s;
    s.FromFileTime(t);
    EXPECT_EQ(s.year, st.wYear);
    EXPECT_EQ(s.month, st.wMonth);
    EXPECT_EQ(s.day, st.wDay);
    EXPECT_EQ(s.hour, st.wHour);
    EXPECT_EQ(s.minute, st.wMinute);
    EXPECT_EQ(s.second, st.wSecond);
    // The remainder is the part of t below a whole second, in file-time units.
    EXPECT_EQ(s.remainder, static_cast<int32_t>(t % kFileTimeUnitsPerSecond));
    // The round trip must be exact, the part below a second included.
    EXPECT_EQ(s.ToFileTime(), t);
  }
}

TEST_F(DiskFileWin32Test, LongNamesComeWithTheirShortName) {
  WriteWhole(Path("a rather long file name.text"), "x");
  FoundFile f;
  ASSERT_TRUE(FindOne(Path("a rather long file name.text").c_str(), nullptr, f));
  EXPECT_EQ(f.size, 1u);
  std::string shortName = f.shortName;
  EXPECT_FALSE(shortName.empty());
  // A short name has at most eight characters, a dot and three more, 12 in all, and no spaces.
  EXPECT_LE(shortName.size(), 12u);
  EXPECT_EQ(shortName.find(' '), std::string::npos);
}

TEST_F(DiskFileWin32Test, ANameTheAnsiCodePageCannotHoldStaysInTheWideName) {
  // Thai letters are not in code page 936.
  const std::u16string leaf = u"\u0e01\u0e02.txt";
  std::u16string wide = Widen(Path("")) + leaf;
  DiskFile f;
  // Created by wide name alone, with the narrow name null.
  if (!f.CreateNew(nullptr, wide.c_str())) {
    // Wine needs a UTF-8 Unix locale (zh_CN.UTF-8) to store such names.
    GTEST_SKIP() << "this system cannot store a Thai file name";
  }
  f.Write("th", 2);
  ASSERT_TRUE(f.Close());

  DirScan scan;
  std::u16string wideMask = Widen(Path("*.txt"));
  scan.SetWideMask(wideMask.c_str());
  FoundFile found;
  ASSERT_TRUE(scan.Next(found));
  EXPECT_TRUE(std::u16string(found.wideName) == wide);
  // The narrow form has '?' in place of the letters the code page lacks, while the wide name comes
  // back exact.
  EXPECT_NE(std::string(found.name).find('?'), std::string::npos);  // lossy narrow form
  EXPECT_EQ(found.size, 2u);
  FoundFile none;
  EXPECT_FALSE(scan.Next(none));

  DiskFile g;
  // The narrow name alone could not open the file because of its '?', so this open rests on the
  // wide name.
  ASSERT_TRUE(g.OpenExisting(found.name, found.wideName));
  EXPECT_TRUE(g.CloseAndDelete());
}

}  // namespace
