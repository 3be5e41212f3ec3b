// The order of entries in a solid archive: files of a kind next to each other, so that they
// share the window (and the LZ or PPM choice of the best levels goes one way for a run of
// them). Files are grouped by extension (compared without case; none is a kind of its own),
// then within an extension by what their first bytes show (ContentKind): text, x86
// executables, other binary data, data that is already compressed. Inside a group files keep
// the order they were found in; folders come last, in the order they were found, so that each
// folder's entry still comes after its contents.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/SourceList.h"

// Ordered as the groups follow each other: compressed data last, where it can spoil no
// other file's matches.
enum ContentKind : uint8_t {
  ContentText = 0,
  ContentExecutable = 1,  // a PE or ELF image
  ContentBinary = 2,
  ContentCompressed = 3,  // images, archives and streams that are packed already
};

// How many first bytes of a file ClassifyContent looks at.
constexpr size_t kContentHeadSize = 512;

// The kind of a file whose first bytes are head[0..size) (fewer than kContentHeadSize when
// the file is shorter).
ContentKind ClassifyContent(const uint8_t* head, size_t size);

// Indexes into `items` in the order to write them. `kinds` holds a kind for every item
// (folders' are ignored); empty: every file counts as binary.
std::vector<size_t> SolidOrder(const std::vector<SourceItem>& items,
                               const std::vector<ContentKind>& kinds = {});
