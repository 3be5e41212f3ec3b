// The translation block of an installer: placed between the module and the archive, where
// the module looks for it (ui/Messages.h gives its lines and keys).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads the translation lines of `file` into `block`: the table marker line first (unless
// the file starts with the marker itself), then the file, ending with a line break. Fails
// with a message on stderr when the file cannot be read, holds the archive's marker (the
// module would stop its search there) or does not fit the table's limit.
bool ReadMessagesBlock(const std::string& file, std::vector<uint8_t>& block);
