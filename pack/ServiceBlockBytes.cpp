/*
 * Builds the header of a stored service block and turns a UTF-8 stream name into the little-endian
 * UTF-16 bytes an "STM" header carries. ServiceBlockHeader lays out the fixed entry fields, then
 * the name, then serviceData, and seals the result.
 */
#include "pack/ServiceBlockBytes.h"

#include "archive/BlockFormat.h"
#include "archive/HeaderLayout.h"
#include "crypt/Crc32.h"

std::vector<uint8_t> ServiceBlockHeader(const std::string& name,
                                        const std::vector<uint8_t>& serviceData,
                                        const std::vector<uint8_t>& data) {
  const size_t size = kEntryFixedSize + name.size() + serviceData.size();
  // The block is stored, so its packed and unpacked sizes are both the data's length and must fit
  // the 32-bit fields; an oversized header or data gives an empty vector rather than a truncated
  // one.
  if (size > kLargestHeadSize || data.size() > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> h(size, 0);
  StoreCommonHead(h.data(), BlockService, 0);
  EntryFixedFields fields;
  fields.packedSize = static_cast<uint32_t>(data.size());
  fields.unpackedSize = static_cast<uint32_t>(data.size());
  fields.hostSystem = HostWindows;
  fields.dataCrc = Crc32(data.data(), data.size());
  fields.unpackVersion = VersionStored;
  fields.method = MethodStored;
  fields.nameLength = static_cast<uint16_t>(name.size());
  StoreEntryFixedFields(h.data(), fields);
  for (size_t i = 0; i < name.size(); ++i) h[kEntryFixedSize + i] = static_cast<uint8_t>(name[i]);
  for (size_t i = 0; i < serviceData.size(); ++i) {
    h[kEntryFixedSize + name.size() + i] = serviceData[i];
  }
  // SealHeader runs last, once the fixed fields, name and service data are all in place.
  SealHeader(h.data(), h.size());
  return h;
}

std::vector<uint8_t> StreamNameData(const std::string& utf8) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t n;
    // The lead byte fixes the sequence length n and keeps its payload bits; a stray continuation
    // byte or a lead above 0xF7 makes the whole name invalid.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else return {};
    // A sequence cut off by the end of the string also rejects the name.
    if (i + n > utf8.size()) return {};
    for (size_t k = 1; k < n; ++k) {
      const uint8_t t = static_cast<uint8_t>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) return {};
      cp = (cp << 6) | (t & 0x3F);
    }
    i += n;
    if (cp > 0x10FFFF) return {};
    // Code points above the BMP become a surrogate pair: U+1F600 gives 0xF600, hi 0xD83D, lo
    // 0xDE00, written as 3D D8 00 DE.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      const uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
      out.push_back(static_cast<uint8_t>(hi)); out.push_back(static_cast<uint8_t>(hi >> 8));
      out.push_back(static_cast<uint8_t>(lo)); out.push_back(static_cast<uint8_t>(lo >> 8));
    } else {
      out.push_back(static_cast<uint8_t>(cp)); out.push_back(static_cast<uint8_t>(cp >> 8));
    }
  }
  return out;
}
