// The destination box's starting value from the script: the Path command, and the folder the
// user chose for it last time, remembered in the registry when the script says SavePath.
#pragma once
#include <windows.h>

struct SfxState;

// Registry key, under the current user, of the remembered destinations: one string value per
// default path, named by RememberedValueName (app/DestinationRules.h).
constexpr char kRememberedPathKey[] = "Software\\Lumdex SFX";

// Path=value in PassIntro: defaultPath from the value (the program folder read from the
// registry), the remembered folder in its place when there is one, the box's text and list.
void ApplyPathCommand(SfxState& state, HWND dialog, const char* value);

// With SavePath: replaces path (kPathCapacity bytes) by the folder remembered for it, when
// the registry holds one as a string that fits.
void LoadRememberedPath(const SfxState& state, char* path);

// With SavePath and a Path command: remembers destination for defaultPath. Errors are ignored.
void SaveRememberedPath(const SfxState& state, const char* destination);
