// The text view of the start dialog (intro text) and the licence dialog: shows a text from
// the archive comment over a placeholder control of the dialog.
//
// Where the system's web browser control can show HTML, the view hides the placeholder and
// puts a window of its own class, "KivHtmlClassName", over the same place; the browser sits
// in it in place and shows the text as an HTML document loaded from memory, offline. Where
// it cannot (Windows NT 4 and older, no browser or no HTML engine, no document within 10
// seconds), the placeholder itself shows the text: a rich edit control as formatted text
// (ui/HtmlRichText.h), any other control as plain text (HtmlToPlain).
//
// Handles are declared through the same opaque structs <windows.h> uses, so the dialog code
// can hold views without the system header.
#pragma once

struct HWND__;
struct HINSTANCE__;
struct IWebBrowser2;
class BrowserSite;

// The window class of the host window.
constexpr char kHtmlViewClassName[] = "KivHtmlClassName";
// How long the browser may take to give its document, in milliseconds.
constexpr unsigned kHtmlLoadLimitMs = 10000;

// One per displayed text. Created before the start dialog opens, destroyed after it closes.
class HtmlView {
 public:
  HINSTANCE__* moduleHandle = nullptr;  // the module that owns the view's windows
  HWND__* hostWindow = nullptr;         // the browser's host window, or none
  BrowserSite* site = nullptr;          // the hosting object while the browser exists
  IWebBrowser2* browser = nullptr;      // the browser's automation interface, or none
  const char* text = nullptr;           // the text shown; not owned, kept alive by the caller
                                        // during ShowHtmlText
  bool oleReady = false;                // this view initialised OLE for the thread
  bool loaded = false;                  // the last ShowHtmlText put the text into a browser
  HWND__* formatted = nullptr;          // the placeholder that shows the text formatted
};

// Shows text (null counts as empty) over the placeholder control. Calling it again replaces
// what was shown. Without memory for the conversion, the placeholder keeps its own text.
void ShowHtmlText(HtmlView* view, HINSTANCE__* instance, HWND__* placeholder, const char* text);

// Destroys the view's host window, if any, and with it the browser. A placeholder that shows
// the text formatted is emptied and its formatting reset, ready for plain lines (the log);
// the placeholder stays as it is otherwise, until its owner shows it.
void CloseHtmlView(HtmlView* view);

// Releases what the view holds for the thread (OLE, when this view started it); called once,
// after the dialog has closed.
void DestroyHtmlView(HtmlView* view);

// The steps of the browser path, for the tests: whether the browser can be used on this
// system (not Windows NT 4 or older, and an HTML engine is there); creating and activating
// the browser in a window (false when it does not exist afterwards); loading the text into
// it (false when no document could be loaded within kHtmlLoadLimitMs); closing it again.
bool BrowserUsable();
bool CreateBrowser(HtmlView* view, HWND__* window);
bool LoadDocument(HtmlView* view, const char* text);
void CloseBrowser(HtmlView* view);
