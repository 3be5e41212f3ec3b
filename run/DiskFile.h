// DiskFile: one open operating-system file (the archive being read, or a file being
// extracted) with the run's error policy: failed reads, seeks and closes end the run through
// the report operations of run/ErrorReport.h, a failed write asks Retry or Cancel, and every
// open file is listed in the process-wide open-file table (run/OpenFileTable.h) so that
// an early end of the run closes it and deletes it when it was still being created.
//
// Names: the narrow name is in the ANSI code page on Windows and UTF-8 on POSIX; the wide
// name is UTF-16 and may be null or empty. As with the file-system wrappers
// (platform/FileSystem.h) the wide name is used for the system call whenever it is non-empty
// (Windows NT: the W call; POSIX: converted to UTF-8), else the narrow one; on POSIX
// backslashes become slashes. A name that does not fit the 1024-unit buffers is refused (the
// operation fails) rather than cut. The stored narrow name is made from the wide one when
// no narrow name is given.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/FileHandle.h"
#include "platform/TimeStamp.h"
#include "platform/Types.h"

// Tell's answer on failure when errors are not reported.
constexpr uint64_t kBadPosition = ~0ull;

class DiskFile {
 public:
  DiskFile();
  // Closes the file when open; a file made by CreateNew that is still open is deleted.
  virtual ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  // Opens an existing file for reading (update: also for writing). Share read, plus share
  // write when sharedWriteNow or sharedWrite is set. Nothing is reported.
  bool OpenExisting(const char* name, const WideChar* wideName = nullptr, bool update = false,
                    bool sharedWriteNow = false);
  // OpenExisting for reading; on failure ReportOpenFailure (no archive name) with the name.
  bool OpenOrReport(const char* name, const WideChar* wideName = nullptr);
  // Creates the file, replacing one that exists (read/write, share read).
  bool CreateNew(const char* name, const WideChar* wideName = nullptr);
  // CreateNew; on failure records exit code 9 and ReportCreateFailure with the name.
  bool CreateOrReport(const char* name, const WideChar* wideName = nullptr);

  // True when closed or nothing to close. A failed close with reportErrors ends the run.
  bool Close();
  // Closes when open, then deletes the file by its stored names; true when deleted.
  bool CloseAndDelete();

  // Writes the whole buffer. A failure (with reportErrors) asks AskRetryWrite: Retry undoes a
  // partial write and writes the whole buffer again, Cancel ends the run with FailWrite (5).
  // Without reportErrors a failure is ignored. A count of 0 does nothing.
  void Write(const void* buffer, size_t count);
  // Write for bytes that lie in a mapping of another file (FileView). When the system cannot
  // read them (the mapped file was shortened, or a page could not be read), that is the
  // source's fault, not this file's: nothing is asked, the bytes this call wrote are taken
  // back (the position returns and the file ends there) and false is returned. Every other
  // failure is handled as by Write; true then.
  bool WriteFromView(const void* buffer, size_t count);
  // Bytes read, 0 at end of file; -1 on failure when reportErrors is clear (when it is set,
  // a failure ends the run with FailRead).
  int64_t Read(void* buffer, size_t count);
  // Bytes read or -1; never reports. A character device or pipe that refuses a large read is
  // asked again for 20000 bytes.
  int64_t ReadRaw(void* buffer, size_t count);
  // The next byte, 0 when none could be read.
  uint8_t ReadOneByte();

  // Moves the position; failure (with reportErrors) ends the run with FailSeek.
  void Seek(int64_t offset, SeekMethod method);
  // Moves the position; true on success (also when the file is closed: nothing to do).
  // A negative offset from SeekCurrent or SeekEnd is first made absolute.
  bool SeekQuiet(int64_t offset, SeekMethod method);
  // The position; kBadPosition on failure without reportErrors or when the file is closed.
  uint64_t Tell();
  // The file's length; the position is left where it was.
  uint64_t Length();
  // Gives the file the size at once, with its disk space where the system can reserve it.
  // The position is unchanged; a file already as long or longer is left as it is.
  void Preallocate(uint64_t size);
  // Ends the file at the current position; true on success.
  bool TruncateHere();

  // Sets the times of the open file; a null or unset stamp (or one that is not a valid date)
  // leaves that time alone.
  void SetTimes(const FileStamp* modified, const FileStamp* created = nullptr,
                const FileStamp* accessed = nullptr);
  // Reads the times of the open file (any pointer may be null; 0 for a time the system does
  // not keep, such as the creation time on most POSIX file systems). False when closed or
  // the system call fails.
  bool GetTimes(FileTime* modified, FileTime* created, FileTime* accessed);
  // SetAttributes (platform file-system wrappers) on the stored names.
  bool SetAttributesByName(uint32_t attributes);
  // True when open and the handle is a character device or a pipe (or socket on POSIX).
  bool IsCharacterOrPipe();

  bool IsOpen() const { return handle != kNoFileHandle; }
  FileHandle Handle() const { return handle; }
  const char* NarrowName() const { return narrowName; }
  const WideChar* WideName() const { return wideName; }
  int32_t CloseCount() const { return closeCount; }
  bool CreatedHere() const { return createdHere; }

  // Failures are reported through the run (cleared only by CloseAllFiles; tests may clear it).
  bool reportErrors = true;
  // OpenExisting also grants share write (the archive reader sets it from its options).
  bool sharedWrite = false;

 private:
  bool StoreNames(const char* name, const WideChar* wideName);
  bool OpenCommon(const char* name, const WideChar* wideName, bool create, bool update,
                  bool shareWrite);

  FileHandle handle = kNoFileHandle;
  bool createdHere = false;
  int32_t closeCount = 0;
  char narrowName[kPathCapacity] = {};
  WideChar wideName[kPathCapacity] = {};
};

// Remembers a file's position and puts it back on destruction (or Restore), but only when
// the file has not been closed in between (its close count is unchanged), so a file that was
// closed and perhaps reopened as another file is left alone.
class SavedPosition {
 public:
  explicit SavedPosition(DiskFile& file);
  ~SavedPosition() { Restore(); }
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;
  void Restore();
  uint64_t Position() const { return position; }

 private:
  DiskFile& file;
  uint64_t position;
  int32_t closeCount;
  bool restored = false;
};
