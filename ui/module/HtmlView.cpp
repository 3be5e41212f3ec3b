/*
 * Shows a text in a dialog as HTML. ShowHtmlText initialises OLE once per view and creates a host
 * child window over the placeholder. That window's WM_CREATE creates the browser control with a
 * BrowserSite, navigates it to the blank page and streams the built document into it. When the
 * browser cannot be used, or no document appears within the time limit, the host is destroyed and
 * the placeholder shows the text itself: as rich text in a rich edit control, otherwise as plain
 * text. HtmlView carries the state these steps share, and CloseHtmlView undoes either display
 * before the next text.
 */
#include "ui/module/HtmlView.h"

#include <windows.h>
#include <exdisp.h>
#include <ocidl.h>
#include <richedit.h>

#include <cstring>
#include <new>

#include "platform/CodePage.h"
#include "platform/Memory.h"
#include "ui/HtmlDocument.h"
#include "ui/HtmlRichText.h"
#include "ui/HtmlText.h"
#include "ui/module/BrowserSite.h"
#include "ui/module/OleLibrary.h"
#include "ui/module/SystemVersion.h"

namespace {

// The browser control, and the HTML engine it shows documents with.
constexpr wchar_t kBrowserProgId[] = L"Shell.Explorer";
constexpr CLSID kHtmlDocumentId = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Twips per half point: rich edit sizes are in twips, RTF sizes in half points.
constexpr LONG kTwipsPerHalfPoint = 10;

template <typename Interface>
Interface* Query(IUnknown* object, REFIID iid) {
  void* out = nullptr;
  // Only S_OK counts; a returned pointer carries a reference that the caller must release.
  if (object == nullptr || object->QueryInterface(iid, &out) != S_OK) return nullptr;
  return static_cast<Interface*>(out);
}

// Dispatches one waiting window message, if there is one.
void PumpOneMessage() {
  MSG message;
  // Peeking first keeps the wait loop from blocking in GetMessage when the queue is empty. A
  // WM_QUIT (0) or an error (-1) is taken from the queue but not dispatched.
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (GetMessageA(&message, nullptr, 0, 0) <= 0) return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

// Loads the stream into the browser's document, once the browser has one.
bool LoadStream(IWebBrowser2* browser, IStream* stream) {
  IDispatch* document = nullptr;
  const DWORD start = GetTickCount();
  // The browser may have no document yet right after the navigation, so messages are pumped until
  // it has one or kHtmlLoadLimitMs has passed.
  for (;;) {
    if (browser->get_Document(&document) == S_OK && document != nullptr) break;
    document = nullptr;
    // Unsigned subtraction keeps the elapsed time right across the tick counter's wrap.
    if (GetTickCount() - start >= kHtmlLoadLimitMs) return false;
    PumpOneMessage();
  }
  bool loaded = false;
  if (IPersistStreamInit* persist = Query<IPersistStreamInit>(document, IID_IPersistStreamInit)) {
    // InitNew empties the blank document, then Load reads the stream into it.
    loaded = persist->InitNew() == S_OK && persist->Load(stream) == S_OK;
    persist->Release();
  }
  document->Release();
  return loaded;
}

// The site subscribes to the browser's events (its navigations) or ends the subscription.
void SubscribeToEvents(BrowserSite* site, bool subscribe) {
  auto* container = Query<IConnectionPointContainer>(site->browserObject, IID_IConnectionPointContainer);
  if (container == nullptr) return;
  IConnectionPoint* point = nullptr;
  if (container->FindConnectionPoint(kBrowserEventsId, &point) == S_OK && point != nullptr) {
    if (subscribe) {
      // A failed Advise leaves eventsCookie at 0, so the later unsubscribe does nothing.
      if (point->Advise(static_cast<IDispatch*>(site), &site->eventsCookie) != S_OK) site->eventsCookie = 0;
    } else if (site->eventsCookie != 0) {
      point->Unadvise(site->eventsCookie);
      site->eventsCookie = 0;
    }
    point->Release();
  }
  container->Release();
}

void DoVerb(IOleObject* object, BrowserSite* site, LONG verb) {
  object->DoVerb(verb, nullptr, static_cast<IOleClientSite*>(site), 0, site->hostWindow, &site->objectRect);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer stays null until WM_NCCREATE stores the HtmlView passed as the creation parameter;
  // messages that arrive earlier find no view.
  auto* view = reinterpret_cast<HtmlView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      view = static_cast<HtmlView*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
      break;
    case WM_CREATE:
      // The whole browser set-up runs inside CreateWindowExA, so view->text must already be set,
      // and ShowHtmlText reads view->loaded as soon as that call returns.
      view->loaded = BrowserUsable() && CreateBrowser(view, window) && LoadDocument(view, view->text);
      break;
    case WM_SIZE:
      if (view != nullptr && view->site != nullptr) {
        BrowserSite* site = view->site;
        // lParam holds the new client size, which the browser gets as both its position and its
        // clip rectangle.
        site->objectRect = RECT{0, 0, LOWORD(lParam), HIWORD(lParam)};
        if (auto* inPlace = Query<IOleInPlaceObject>(site->browserObject, IID_IOleInPlaceObject)) {
          inPlace->SetObjectRects(&site->objectRect, &site->objectRect);
          inPlace->Release();
        }
      }
      break;
    case WM_DESTROY:
      // Destroying the host, as CloseHtmlView does, is what tears down the browser.
      if (view != nullptr) CloseBrowser(view);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterHostClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS;
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kHtmlViewClassName;
  RegisterClassA(&windowClass);  // fails harmlessly once registered
}

// EM_STREAMIN reads the document through this.
struct RichTextSource {
  const char* data;
  size_t left;
};

DWORD CALLBACK ReadRichText(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* source = reinterpret_cast<RichTextSource*>(cookie);
  // Each call hands out at most wanted bytes; once source->left reaches 0, a call gives 0 bytes
  // and the stream ends.
  const size_t n = source->left < static_cast<size_t>(wanted) ? source->left : static_cast<size_t>(wanted);
  std::memcpy(buffer, source->data, n);
  source->data += n;
  source->left -= n;
  *given = static_cast<LONG>(n);
  return 0;
}

// Streams the markup into a rich edit placeholder as formatted text. False when the control
// took none of it (it is no rich edit control, or memory lacks).
bool ShowAsRichText(HWND placeholder, const char* html) {
  // The wide buffer has one unit per byte of the markup, the NUL included.
  const size_t units = std::strlen(html) + 1;
  auto* wide = static_cast<WideChar*>(MemAlloc(units * sizeof(WideChar)));
  char* rtf = nullptr;
  LRESULT shown = 0;
  if (wide != nullptr && ToWide(html, wide, units)) {
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    SendMessageA(placeholder, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    // Twips divided by 10 give half points: a 10-point default font (200 twips) gives a base of
    // 20.
    const int base = static_cast<int>(format.yHeight / kTwipsPerHalfPoint);
    // The first call, with no buffer, only measures; the second writes length bytes and a NUL into
    // a buffer of exactly that size.
    const size_t length = HtmlToRichText(wide, base, nullptr, 0);
    rtf = static_cast<char*>(MemAlloc(length + 1));
    if (rtf != nullptr) {
      HtmlToRichText(wide, base, rtf, length + 1);
      RichTextSource source = {rtf, length};
      EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, ReadRichText};
      // EM_STREAMIN returns the count of characters read; 0 means the control took nothing, which
      // sends the caller to plain text.
      shown = SendMessageA(placeholder, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    }
  }
  MemFree(rtf);
  MemFree(wide);
  return shown > 0;
}

// The fallback: the text in the placeholder itself. Plain text is first made HTML (blank
// lines become line breaks, runs of spaces hard spaces), as the browser would get it; then a
// rich edit control shows the markup formatted, any other control the text reduced to plain
// text. One buffer holds the steps; HtmlToPlain never lengthens the text, so it works in place.
void ShowInPlaceholder(HtmlView* view, HWND placeholder, const char* text) {
  ShowWindow(placeholder, SW_SHOW);
  const size_t length = std::strlen(text);
  // The buffer must hold the text once made HTML; a size of 0 leaves the placeholder shown but
  // empty.
  const size_t capacity = HtmlBufferSize(length);
  if (capacity == 0) return;
  char* buffer = static_cast<char*>(MemAlloc(capacity));
  if (buffer == nullptr) return;
  std::memcpy(buffer, text, length + 1);
  // A text with a closing tag is treated as HTML already; any other text is converted within the
  // same buffer.
  if (!HasClosingTag(buffer)) PlainToHtml(buffer, capacity);
  if (ShowAsRichText(placeholder, buffer)) {
    // The placeholder is remembered so that CloseHtmlView can clear its formatting before the next
    // text.
    view->formatted = placeholder;
  } else {
    HtmlToPlain(buffer, buffer, capacity);
    SetWindowTextA(placeholder, buffer);
  }
  MemFree(buffer);
}

// Empties a rich edit control that showed formatted text, with plain paragraphs and its
// default character format at the insertion point.
void ResetFormatting(HWND control) {
  SetWindowTextA(control, "");
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  SendMessageA(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  // Selecting all and applying the default format keeps later plain text from inheriting the last
  // formatted run.
  SendMessageA(control, EM_SETSEL, 0, -1);
  SendMessageA(control, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  PARAFORMAT paragraph = {};
  paragraph.cbSize = sizeof paragraph;
  // The zeroed structure sets each masked property to 0: no numbering, no indents and no tab
  // stops.
  paragraph.dwMask = PFM_NUMBERING | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS;
  SendMessageA(control, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
}

}  // namespace

bool BrowserUsable() {
  const unsigned version = SystemVersion();
  // SystemVersion values 1 to 4 are refused without trying the browser.
  if (version >= 1 && version <= 4) return false;
  // Without the HTML engine the browser never gives a document: waiting for one would only
  // hold the dialog for the whole load limit.
  const OleCalls* ole = OleFunctions();
  IClassFactory* factory = nullptr;
  // The HTML engine's class factory is fetched only to prove that the engine is present, and is
  // released at once.
  if (ole == nullptr ||
      ole->getClassObject(kHtmlDocumentId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                       reinterpret_cast<void**>(&factory)) != S_OK || factory == nullptr) {
    return false;
  }
  factory->Release();
  return true;
}

bool CreateBrowser(HtmlView* view, HWND__* window) {
  const OleCalls* ole = OleFunctions();
  if (ole == nullptr) return false;
  view->hostWindow = window;
  // The site starts with one reference; the view holds it, and CloseBrowser releases it.
  BrowserSite* site = new (std::nothrow) BrowserSite(window);
  if (site == nullptr) return false;
  view->site = site;
  CLSID browserId;
  if (ole->classIdFromString(kBrowserProgId, &browserId) != S_OK ||
      ole->createInstance(browserId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                       reinterpret_cast<void**>(&site->browserObject)) != S_OK) {
    // On each failure the site stays in view->site, so CloseBrowser still releases it, together
    // with any browserObject already made.
    site->browserObject = nullptr;
    return false;
  }
  IOleObject* object = Query<IOleObject>(site->browserObject, IID_IOleObject);
  if (object == nullptr) return false;
  // The client site is set before activation, so the browser can ask the site for its window
  // context and its ambient download control.
  object->SetClientSite(static_cast<IOleClientSite*>(site));
  if (auto* persist = Query<IPersistStreamInit>(site->browserObject, IID_IPersistStreamInit)) {
    persist->InitNew();
    persist->Release();
  }
  // The browser is activated in place, shown, then UI-activated, each time in the host window at
  // objectRect.
  DoVerb(object, site, OLEIVERB_INPLACEACTIVATE);
  DoVerb(object, site, OLEIVERB_SHOW);
  DoVerb(object, site, OLEIVERB_UIACTIVATE);
  object->Release();
  view->browser = Query<IWebBrowser2>(site->browserObject, IID_IWebBrowser2);
  if (view->browser == nullptr) return false;
  // Offline mode, the ambient flags and BrowserSite's cancelled navigations together keep the view
  // from fetching anything.
  view->browser->put_Offline(VARIANT_TRUE);
  // A failed subscription is not reported; CreateBrowser still returns true.
  SubscribeToEvents(site, true);
  return true;
}

bool LoadDocument(HtmlView* view, const char* text) {
  const OleCalls* ole = OleFunctions();
  if (view->browser == nullptr || ole == nullptr) return false;
  if (text == nullptr) text = "";
  BSTR blank = ole->allocString(kBlankPage);
  VARIANT none = {};
  // The blank page gives the browser a document to load into; BrowserSite lets this one address
  // through.
  view->browser->Navigate(blank, &none, &none, &none, &none);
  ole->freeString(blank);
  const size_t capacity = HtmlBufferSize(std::strlen(text));
  if (capacity == 0) return false;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, capacity);
  if (block == nullptr) return false;
  BuildHtmlDocument(text, !IsWindows95(), static_cast<char*>(block), capacity);
  IStream* stream = nullptr;
  // Once a stream exists, the block is not freed here, because the TRUE argument hands it to the
  // stream.
  if (ole->streamOnGlobal(block, TRUE, &stream) != S_OK || stream == nullptr) {
    GlobalFree(block);
    return false;
  }
  const bool loaded = LoadStream(view->browser, stream);
  stream->Release();
  return loaded;
}

void CloseBrowser(HtmlView* view) {
  // The IWebBrowser2 reference is released first; site->browserObject holds the browser's own
  // IUnknown reference, released below.
  if (view->browser != nullptr) view->browser->Release();
  view->browser = nullptr;
  BrowserSite* site = view->site;
  if (site == nullptr) return;
  view->site = nullptr;
  if (site->browserObject != nullptr) {
    // Unsubscribing before the close stops the browser from calling the site's event handler.
    SubscribeToEvents(site, false);
    if (auto* object = Query<IOleObject>(site->browserObject, IID_IOleObject)) {
      object->Close(OLECLOSE_NOSAVE);
      // Dropping the client site leaves the browser no pointer to the site, which is about to be
      // released.
      object->SetClientSite(nullptr);
      object->Release();
    }
    if (auto* inPlace = Query<IOleInPlaceObject>(site->browserObject, IID_IOleInPlaceObject)) {
      inPlace->UIDeactivate();
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    site->browserObject->Release();
    site->browserObject = nullptr;
  }
  // This releases the view's reference; the site is deleted only when no other reference remains.
  site->Release();
}

void ShowHtmlText(HtmlView* view, HINSTANCE__* instance, HWND__* placeholder, const char* text) {
  if (view == nullptr || placeholder == nullptr) return;
  if (text == nullptr) text = "";
  const OleCalls* ole = OleFunctions();
  // OLE is initialised once per view. S_FALSE also counts, because it too is matched by the
  // uninitialize in DestroyHtmlView.
  if (!view->oleReady && ole != nullptr) {
    // The common controls are initialised with the dialog libraries (InitUiLibraries).
    const HRESULT started = ole->initialize(nullptr);
    view->oleReady = started == S_OK || started == S_FALSE;
  }
  view->loaded = false;
  // The placeholder is hidden while the browser takes its place; ShowInPlaceholder shows it again
  // for the fallback.
  ShowWindow(placeholder, SW_HIDE);
  RegisterHostClass(instance);
  view->moduleHandle = instance;
  view->text = text;
  // The class and the text are set before this, because the new host's WM_CREATE uses view->text;
  // this call removes the previous host or formatting.
  CloseHtmlView(view);

  if (view->oleReady) {
    RECT rect;
    GetWindowRect(placeholder, &rect);
    HWND parent = GetParent(placeholder);
    // The placeholder's screen rectangle is mapped into the parent's client coordinates, and the
    // host is inset by one pixel on the left and right.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    view->hostWindow = CreateWindowExA(0, kHtmlViewClassName, nullptr, WS_CHILD, rect.left + 1, rect.top,
                                       rect.right - rect.left - 2, rect.bottom - rect.top, parent, nullptr,
                                       instance, view);
    if (view->hostWindow != nullptr) {
      ShowWindow(view->hostWindow, SW_SHOW);
      UpdateWindow(view->hostWindow);
    }
    // WM_CREATE set loaded during CreateWindowExA; after any failure the half-made host is
    // destroyed and the fallback is used.
    if (view->loaded) return;
    CloseHtmlView(view);
  }
  ShowInPlaceholder(view, placeholder, text);
}

void CloseHtmlView(HtmlView* view) {
  if (view == nullptr) return;
  // DestroyWindow sends WM_DESTROY, which closes the browser.
  if (view->hostWindow != nullptr && IsWindow(view->hostWindow)) DestroyWindow(view->hostWindow);
  view->hostWindow = nullptr;
  if (view->formatted != nullptr && IsWindow(view->formatted)) ResetFormatting(view->formatted);
  view->formatted = nullptr;
}

void DestroyHtmlView(HtmlView* view) {
  if (view == nullptr) return;
  CloseHtmlView(view);
  // oleReady is set only after an initialize through OleFunctions, so the matching uninitialize
  // goes through it too.
  if (view->oleReady) OleFunctions()->uninitialize();
  view->oleReady = false;
  view->text = nullptr;
  view->loaded = false;
}
