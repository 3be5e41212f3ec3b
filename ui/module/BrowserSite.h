// The object the web browser control calls back while it sits in the text view's host
// window: its client site, in-place site and frame, and its ambient properties and events
// (IDispatch). One reference count serves all four interfaces; the secondary ones reach it
// through the this-adjusting entry points the compiler makes for them.
//
// The browser shows the document offline: the ambient download control forbids scripts,
// Java, ActiveX controls, frames, images and every other download, and a navigation away
// from the loaded document, or into a new window, is cancelled.
#pragma once
#include <windows.h>
#include <ole2.h>

// The download-control flags the browser reads from the ambient property (the values the
// browser defines): no scripts, Java, ActiveX controls (neither downloaded nor run), frames,
// behaviours or client pull; silent; offline whatever the connection. Images, sounds and
// videos are left out of the flags, which means they are not downloaded.
constexpr LONG kDownloadControlFlags = 0x00000080 | 0x00000100 | 0x00000200 | 0x00000400 |
                                       0x00001000 | 0x00008000 | 0x10000000 | 0x20000000 |
                                       0x40000000;
// The ambient property and the browser events the site answers.
constexpr DISPID kAmbientDownloadControl = -5512;
constexpr DISPID kEventBeforeNavigate2 = 250;
constexpr DISPID kEventNewWindow2 = 251;
constexpr DISPID kEventNewWindow3 = 273;
// The one address the browser may go to: the empty page the document is loaded over.
constexpr wchar_t kBlankPage[] = L"about:blank";
// The browser's event interface, which the site receives through its IDispatch.
constexpr IID kBrowserEventsId = {0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

class BrowserSite final : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDispatch {
 public:
  // The reference count starts at 1; the object deletes itself when it reaches 0.
  explicit BrowserSite(HWND hostWindow);

  // IUnknown, shared by all four interfaces.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override;
  STDMETHODIMP GetContainer(IOleContainer**) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL) override;
  STDMETHODIMP RequestNewObjectLayout() override;

  // IOleWindow, of both the in-place site and the frame.
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override;

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override;
  STDMETHODIMP OnUIDeactivate(BOOL) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override;
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override;
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override;
  STDMETHODIMP RemoveMenus(HMENU) override;
  STDMETHODIMP SetStatusText(LPCOLESTR) override;
  STDMETHODIMP EnableModeless(BOOL) override;
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override;

  // IDispatch: the ambient download control and the browser's navigation events.
  STDMETHODIMP GetTypeInfoCount(UINT*) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT* result,
                      EXCEPINFO*, UINT*) override;

  LONG refCount = 1;
  HWND hostWindow;                    // given to the browser as its window
  IUnknown* browserObject = nullptr;  // the browser instance
  RECT objectRect;                    // the browser's place in the host window: 0, 0, width, height
  DWORD eventsCookie = 0;             // the site's subscription to the browser's events, or 0
};
