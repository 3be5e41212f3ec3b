// Temporary mode's folder: "KivSFX" and a number in the system's temporary folder. It is
// created at Install, where a name that appeared meanwhile is passed over, never shared, and
// only the exact folder this run created is ever removed: not the folder the installer was
// started in, nor an outer installer's own temporary folder.
#pragma once
#include <windows.h>

struct SfxState;

// PassTempMode: the first free name into the destination box (the folder is not made yet).
void ChooseTempFolder(HWND dialog);

// Install in temporary mode: creates the first name that does not exist yet and remembers it
// (SfxState::tempFolder). False when no folder could be made; folder (kPathCapacity bytes)
// then names the candidate for the message.
bool CreateTempFolder(SfxState& state, char* folder);

// Deletes the folder CreateTempFolder made, with its contents, after leaving it; nothing when
// this run made none (a declined question, an early error).
void RemoveTempFolder(SfxState& state);
