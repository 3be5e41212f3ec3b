// Service blocks the packer adds after the entries: "ACL" (a security descriptor for the
// entry before it) and "STM" (an alternate stream of that entry, its name in the header).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Header bytes of a stored service block named `name` whose packed data is `data`;
// `serviceData` goes into the header after the name. Empty when the block cannot be stored
// (the header would exceed 65,535 bytes or the data 4 GiB).
std::vector<uint8_t> ServiceBlockHeader(const std::string& name,
                                        const std::vector<uint8_t>& serviceData,
                                        const std::vector<uint8_t>& data);
// The stream name of an "STM" block as the header carries it: UTF-16 units, low byte first,
// no terminator. `utf8` is the name as given (":name"). Empty when it is not valid UTF-8.
std::vector<uint8_t> StreamNameData(const std::string& utf8);
