// The volume switch of the archive reader (archive/VolumeSwitch.cpp).
#pragma once
class ArchiveReader;
class UnpackStream;

// Opens the next volume of the reader's archive when an entry (or the archive) continues
// there; the stream (may be null) then reads on in the next volume (ReadOnInNextVolume: the
// continued part's packed size and flag, the new volume's length), and the reader stands at
// the packed data of the continued entry. False when the next volume is missing (119 logged;
// the reader is back on the old volume at its old position).
bool SwitchToNextVolume(ArchiveReader& reader, UnpackStream* stream);
