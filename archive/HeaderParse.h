// Parsing of block headers from the bytes held for them: pure functions, no file access. The
// archive reader reads the bytes and feeds them in (FetchHeader); tests feed byte fixtures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "archive/BlockFormat.h"
#include "archive/HeaderLayout.h"

// The common head from the first 7 bytes.
BlockHeader ParseCommonHead(const uint8_t* bytes);

// Header bytes read for a block whose common head is `head`: 13 for the old comment block and
// for a main block with an embedded comment, headSize otherwise; never more than headSize.
size_t HeaderBytesToRead(const BlockHeader& head);

void ParseMainBlock(const uint8_t* bytes, size_t held, MainBlock& out);
void ParseEndBlock(const uint8_t* bytes, size_t held, EndBlock& out);
// The data size of another block type (HasDataSize), 0 without the flag.
uint32_t ParseOtherDataSize(const uint8_t* bytes, size_t held);

struct EntryParse {
  size_t crcLength = 0;       // header bytes the CRC covers (from offset 0)
  bool sizesDamaged = false;  // a 64-bit packed or unpacked size with its top bit set
};

// Parses an entry block (service false) or a service block (service true; serviceData then
// receives the data kept inside its header). For an entry the name is decoded (UTF-8 or the
// compact form) and normalised: directory bits for old versions, attributes of unknown hosts,
// slashes turned into backslashes. Salt, stamps and extended times are read for both.
EntryParse ParseEntryBlock(const uint8_t* bytes, size_t held, bool service, EntryBlock& out,
                           std::vector<uint8_t>* serviceData);

// Hosts 3 to 5 store permission bits, not attributes, in `attributes`: the entry gets a plain
// folder (0x10) or file (0x20). Hosts 0 to 2 keep what they stored; hosts above 5 were made
// plain by the parse already. The extractor applies it to every entry it handles, the volume
// switch to the continuation it lands on.
void NormaliseHostAttributes(EntryBlock& entry);

// Steps of the entry parse, exposed for tests.
class HeaderBytes;
void ParseExtendedTimes(HeaderBytes& in, EntryBlock& out);
// Fills the narrow and wide names of an entry from its name field (fieldLength bytes).
void DecodeEntryName(const uint8_t* field, size_t fieldLength, EntryBlock& out);
// Replaces "/" by "\" in both names; trail bytes of double-byte characters stay.
void SlashesToBackslashesInNames(EntryBlock& out);
