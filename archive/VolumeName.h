// Volume file names: the name of the volume that follows a given one.
//
// Number style (main block flag NewVolumeNaming): the volume number is the last group of
// digits of the final name component before the extension: setup.part1.exe ->
// setup.part2.kiv, part9 -> part10. Extension style: the number is the extension:
// setup.exe -> setup.k00 -> ... -> setup.k99 -> setup.l00.
#pragma once
#include <cstddef>

// Turns `name` (a buffer of `capacity` bytes holding a NUL-terminated volume name) into the
// next volume's name in place. False, with the name unchanged, when no next name can be
// formed: it would not fit the buffer, number style finds no digit in the final name
// component, or the extension would change into a character that cannot stand in a name.
bool DeriveNextVolumeName(char* name, size_t capacity, bool extensionStyle);
