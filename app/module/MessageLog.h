// The start dialog's log: the rich edit control 103 that replaces the intro text once the
// first line is written. Ordinary lines use the default format; error lines are bold and
// dark red. Every line ends with CR LF.
#pragma once

// Prefixes of the lines also written to the debug channel.
constexpr char kDebugLogPrefix[] = "kivsfx: ";
constexpr char kDebugErrorPrefix[] = "kivsfx error: ";

// Appends one line to the log of the start dialog (Sfx().startWindow). The first line
// closes the intro view and clears the text area. Without a start dialog the line goes to
// the debug channel, where a debugger or a test can read it.
void AppendLogLine(bool error, const char* text);

// Puts the log's caret at its end with nothing selected: the dialog selects the whole text of
// the control it gives the focus back to, for instance when a message box closes.
void LogCaretToEnd();
