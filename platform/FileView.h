// FileView: a read-only mapping of part of an open file, so that a copy can checksum the
// file's cached pages and write from them without first reading them into a buffer.
//
// Only a speed path: where the system gives no mapping (the Windows build maps nothing)
// Map fails and the caller reads the file as usual. A mapped page that cannot be read (an
// I/O error, or the file shortened by another process) does not end the process: Visit
// reports it, and the caller goes back to reading, where the failure is reported normally.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/FileHandle.h"

class FileView {
 public:
  FileView() = default;
  ~FileView() { Unmap(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Maps length bytes of the open file from offset (any offset; the page rounding is kept
  // inside). False when the file is closed, length is 0, or the system cannot map it.
  bool Map(FileHandle file, uint64_t offset, size_t length);
  void Unmap();

  bool IsMapped() const { return data != nullptr; }
  const uint8_t* Data() const { return data; }
  size_t Size() const { return size; }

  // Calls visit(context, Data() + offset, length) with unreadable pages caught; false when
  // the range is outside the view or a page could not be read (visit was then cut short, so
  // it must keep its results apart until Visit returns true).
  using Visitor = void (*)(void* context, const uint8_t* bytes, size_t length);
  bool Visit(size_t offset, size_t length, Visitor visit, void* context) const;

 private:
  const uint8_t* data = nullptr;
  size_t size = 0;
  void* mapping = nullptr;  // the system's mapping start (page-aligned)
  size_t mappingSize = 0;
};
