// The text view of the start dialog (intro text) and the licence dialog: shows a text from
// the archive comment over a placeholder control of the dialog.
//
// The browser host that renders the text as HTML in a window of its own comes later; what
// runs now is the plain-text path, the same one that runs where no browser is available:
// the text is reduced to plain text (plain text first made HTML, so blank lines and line
// breaks come out as the browser would show them) and put into the placeholder itself.
//
// Handles are declared through the same opaque structs <windows.h> uses, so the dialog code
// can hold views without the system header.
#pragma once

struct HWND__;
struct HINSTANCE__;

// One per displayed text. Created before the start dialog opens, destroyed after it closes.
// The browser host adds its site, the browser's interface and whether this view started OLE
// for the thread; until then no host window is ever made and loaded stays false.
class HtmlView {
 public:
  HINSTANCE__* moduleHandle = nullptr;  // the module that owns the view's windows
  HWND__* hostWindow = nullptr;         // the browser's host window, or none
  const char* text = nullptr;           // the text shown; not owned, kept alive by the caller
                                        // during ShowHtmlText
  bool loaded = false;                  // the last ShowHtmlText put the text into a browser
};

// Shows text (null counts as empty) over the placeholder control. Calling it again replaces
// what was shown. Without memory for the conversion, the placeholder keeps its own text.
void ShowHtmlText(HtmlView* view, HINSTANCE__* instance, HWND__* placeholder, const char* text);

// Destroys the view's host window, if any. The placeholder stays as it is until its owner
// shows it.
void CloseHtmlView(HtmlView* view);

// Releases what the view holds for the thread; called once, after the dialog has closed.
void DestroyHtmlView(HtmlView* view);
