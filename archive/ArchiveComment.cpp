#include "archive/ArchiveComment.h"

#include <cstring>
#include "run/ErrorReport.h"
#include "archive/ArchiveTexts.h"
#include "archive/ServiceUnpack.h"
#include "platform/CodePage.h"
#include "platform/Endian.h"

namespace {

constexpr char kCommentName[] = "CMT";
// Main block, then (with the old form) the comment block embedded in it.
constexpr int64_t kEmbeddedCommentOffset = kMarkerSize + kMainHeadSize;
// Comment attribute: the text is UTF-16.
constexpr uint32_t kWideComment = 0x1;
// Bytes the ANSI form of one UTF-16 unit may take.
constexpr size_t kAnsiBytesPerUnit = 4;

// Turns UTF-16 comment bytes in `text` into ANSI text, in place.
void WideCommentToAnsi(GrowArray<uint8_t>& text) {
  const size_t units = text.count / 2;  // an odd last byte is dropped
  GrowArray<WideChar> wide;
  wide.SetSize(units + 1);
  size_t n = 0;
  while (n < units) {
    const WideChar unit = LoadLe16(&text[2 * n]);
    if (unit == 0) break;
    wide[n++] = unit;
  }
  wide[n] = 0;
  const size_t capacity = kAnsiBytesPerUnit * units + 1;
  text.SetSize(capacity);
  if (!ToNarrow(wide.items, reinterpret_cast<char*>(text.items), capacity)) text.items[0] = 0;
  text.items[capacity - 1] = 0;
  text.count = std::strlen(reinterpret_cast<const char*>(text.items));
}

}  // namespace

bool ReadServiceData(ArchiveReader& reader, GrowArray<uint8_t>* out, DiskFile* file) {
  const ServiceBlock& block = reader.service;
  if (out != nullptr) out->count = 0;
  if (reader.computedHeadCrc != block.head.headCrc) {
    UiError(TextServiceHeaderDamaged, block.name);
    RecordExitCode(ExitDamaged);
    return false;
  }
  if (block.method < MethodStored || block.method > MethodBest ||
      block.unpackVersion > kLastKnownVersion) {
    UiError(TextServiceUnsupported, block.name);
    return false;
  }
  if (block.packedSize == 0 && !block.Has(ContinuesInNext)) return true;
  // No prompt is shown for service data: without a known password it stays unread.
  const char* password = reader.Password();
  if (block.Has(Encrypted) && password[0] == 0) return false;

  const uint32_t unpackedCrc = UnpackServiceData(reader, out, file, password);
  if ((unpackedCrc ^ 0xFFFFFFFFu) != block.dataCrc) {
    UiError(TextServiceDataDamaged, block.name);
    RecordExitCode(ExitDamaged);
    if (out != nullptr) out->Clear();
    return false;
  }
  return true;
}

bool ReadComment(ArchiveReader& reader, GrowArray<uint8_t>& out) {
  out.count = 0;
  if (!reader.hasComment) return false;
  SavedPosition saved(reader);
  if (reader.mainBlock.head.blockFlags & OldMainComment) {
    // The old form is read as a block but yields no comment.
    reader.Seek(reader.sfxOffset + kEmbeddedCommentOffset, SeekBegin);
    reader.FetchHeader();
    return false;
  }
  reader.Seek(reader.sfxOffset + reader.mainBlock.head.headSize + kMarkerSize, SeekBegin);
  if (reader.FindServiceBlock(kCommentName) == 0) return false;
  if (!ReadServiceData(reader, &out, nullptr)) return false;
  if (reader.service.attributes & kWideComment) WideCommentToAnsi(out);
  return out.count > 0;
}
