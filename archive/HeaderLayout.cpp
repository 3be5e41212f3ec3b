/*
 * Writes and reads the fixed byte layout of block headers. The store functions put the type, flags
 * and fixed entry fields at their offsets as little-endian values, and the load function reads
 * them back through a bounded cursor. SealHeader is the last step once every byte is in place: it
 * stores headSize before the CRC because the CRC range, from offset 2 on, includes the headSize
 * field at offset 5.
 */
#include "archive/HeaderLayout.h"

#include "archive/HeaderBytes.h"
#include "crypt/Crc32.h"
#include "platform/Endian.h"

void StoreCommonHead(uint8_t* header, uint8_t type, uint16_t flags) {
  header[AtBlockType] = type;
  StoreLe16(header + AtBlockFlags, flags);
}

void StoreEntryFixedFields(uint8_t* header, const EntryFixedFields& f) {
  StoreLe32(header + AtPackedSize, f.packedSize);
  StoreLe32(header + AtUnpackedSize, f.unpackedSize);
  header[AtHostSystem] = f.hostSystem;
  StoreLe32(header + AtDataCrc, f.dataCrc);
  StoreLe32(header + AtDosTime, f.dosTime);
  header[AtUnpackVersion] = f.unpackVersion;
  header[AtMethod] = f.method;
  StoreLe16(header + AtNameLength, f.nameLength);
  StoreLe32(header + AtAttributes, f.attributes);
}

// Each field is read at its own offset, and fields past the held bytes read as 0. For example,
// with held 20, dataCrc (bytes 16 to 19) is read whole, while dosTime and every later field come
// back as 0.
EntryFixedFields LoadEntryFixedFields(const uint8_t* header, size_t held) {
  HeaderBytes in(header, held);
  EntryFixedFields f;
  in.SeekTo(AtPackedSize);
  f.packedSize = in.U32();
  in.SeekTo(AtUnpackedSize);
  f.unpackedSize = in.U32();
  in.SeekTo(AtHostSystem);
  f.hostSystem = in.Byte();
  in.SeekTo(AtDataCrc);
  f.dataCrc = in.U32();
  in.SeekTo(AtDosTime);
  f.dosTime = in.U32();
  in.SeekTo(AtUnpackVersion);
  f.unpackVersion = in.Byte();
  in.SeekTo(AtMethod);
  f.method = in.Byte();
  in.SeekTo(AtNameLength);
  f.nameLength = in.U16();
  in.SeekTo(AtAttributes);
  f.attributes = in.U32();
  return f;
}

// For a 7-byte common head the CRC covers bytes 2 to 6 (5 bytes). Below 3 bytes, 0xFFFF is
// returned instead.
uint16_t HeaderCrc(const uint8_t* bytes, size_t length) {
  if (length < 3) return 0xFFFF;
  return static_cast<uint16_t>(Crc32(bytes + AtBlockType, length - AtBlockType));
}

bool SealHeader(uint8_t* header, size_t length) {
  // Nothing is written on rejection, so a header that is too long or too short keeps whatever its
  // CRC and size fields held.
  if (length < kCommonHeadSize || length > kLargestHeadSize) return false;
  StoreLe16(header + AtHeadSize, static_cast<uint32_t>(length));
  StoreLe16(header + AtHeadCrc, HeaderCrc(header, length));
  return true;
}
