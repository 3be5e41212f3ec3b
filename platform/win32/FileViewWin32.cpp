// The Windows build maps nothing: the stored copy reads the archive as it always has.
#include "platform/FileView.h"

bool FileView::Map(FileHandle, uint64_t, size_t) { return false; }

void FileView::Unmap() {
  data = nullptr;
  size = 0;
  mapping = nullptr;
  mappingSize = 0;
}

bool FileView::Visit(size_t, size_t, Visitor, void*) const { return false; }
