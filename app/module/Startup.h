// What the module does before its start dialog: every step fills a part of SfxState.
#pragma once

struct SfxState;

// Module path from the system (1024-byte buffer) and the environment variable "sfxname"
// that lets the programs started later find the module. A path that does not fit the
// buffer is not kept (it would name another file): modulePath stays empty and startTooLong
// is set.
void StoreModulePath(SfxState& state);

// Instance handle, icon 100 and bitmap 101 (null when the module has none).
void LoadModuleImages(SfxState& state);

// Every start-up step that exists so far, in order.
void StartUp(SfxState& state);

// The translation table from the module file and the reading order it selects; LoadText
// translates through it from here on. A module without a table keeps the built-in texts.
// (Kept apart from StartUp: the table must live as long as the process, as Sfx()'s does.)
void LoadMessages(SfxState& state);

// The end of the run: wipes the password, frees the script, releases the bitmap and returns
// the exit code (255 for a run that was stopped with no other code recorded).
int FinishRun(SfxState& state);
