// The libraries the dialogs need beyond the module's load-time imports: the rich edit
// controls (the log is a "RichEdit" window) and the common controls (the progress bar).
// Each is loaded from the system folder by name, never from the module's or the current
// folder: an installer runs from a downloads folder, where a planted DLL would be taken.
#pragma once

// Loads the rich edit libraries and the common controls and registers their window classes;
// they stay loaded until FreeUiLibraries. A library that is missing is left out: the start
// dialog then keeps its plain edit control.
void InitUiLibraries();
void FreeUiLibraries();
