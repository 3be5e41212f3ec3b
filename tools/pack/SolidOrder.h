// The order of entries in a solid archive: files of a kind next to each other, so that they
// share the window (and the LZ or PPM choice of the best levels goes one way for a run of
// them). Files are grouped by extension (compared without case; none is a kind of its own),
// in the order they were found within a group; folders come last, in the order they were
// found, so that each folder's entry still comes after its contents.
#pragma once
#include <cstddef>
#include <vector>

#include "tools/pack/SourceList.h"

// Indexes into `items` in the order to write them.
std::vector<size_t> SolidOrder(const std::vector<SourceItem>& items);
