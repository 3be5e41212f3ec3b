/*
 * Implements the host-side callbacks of the browser control. QueryInterface hands out one of the
 * four base interfaces, all sharing refCount, and most site and frame methods answer with a fixed
 * S_OK or E_NOTIMPL. GetWindowContext gives the browser the host window's client area and this
 * object as its frame. Invoke applies the offline rules: it returns the download-control flags for
 * the ambient property, cancels every new window, and cancels any navigation whose URL is not the
 * blank page.
 */
#include "ui/module/BrowserSite.h"

namespace {

// The size of the frame information the site fills in (the structure of the oldest systems).
constexpr UINT kFrameInfoSize = 20;

// The URL argument of a navigation event: a string, given by reference.
const wchar_t* EventUrl(const VARIANT& argument) {
  // The URL may come as a VARIANT that refers to another VARIANT; this follows one level of
  // reference and yields null for anything that is not a BSTR.
  const VARIANT* url = argument.vt == (VT_VARIANT | VT_BYREF) ? argument.pvarVal : &argument;
  return url != nullptr && url->vt == VT_BSTR ? url->bstrVal : nullptr;
}

// A null URL counts as not blank, so the navigation is cancelled. Matching is exact:
// "about:blank#x", or a change of case, is not the blank page.
bool IsBlankPage(const wchar_t* url) {
  if (url == nullptr) return false;
  const wchar_t* blank = kBlankPage;
  while (*url != 0 && *url == *blank) {
    ++url;
    ++blank;
  }
  // Both strings end together only when every character matched.
  return *url == *blank;
}

// Cancels an event through its cancel argument (a flag given by reference).
void Cancel(DISPPARAMS* parameters, UINT index) {
  // rgvarg holds the arguments last to first, so index counts back from the final argument. An
  // absent argument, or one of another type, leaves the event uncancelled.
  if (parameters == nullptr || index >= parameters->cArgs) return;
  VARIANT& cancel = parameters->rgvarg[index];
  if (cancel.vt == (VT_BOOL | VT_BYREF) && cancel.pboolVal != nullptr) *cancel.pboolVal = VARIANT_TRUE;
}

}  // namespace

BrowserSite::BrowserSite(HWND hostWindow) : hostWindow(hostWindow) {
  // objectRect starts as the host's client area; the host's WM_SIZE handler keeps it current
  // afterwards.
  objectRect = RECT{};
  GetClientRect(hostWindow, &objectRect);
}

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  // IUnknown is answered with the IOleClientSite pointer, so every request for IUnknown yields the
  // same address. Both IDispatch and the events interface map to the IDispatch base.
  if (IsEqualIID(iid, IID_IOleClientSite)) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceFrame)) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kBrowserEventsId)) {
    *out = static_cast<IDispatch*>(this);
  } else if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IOleClientSite*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Each pointer handed out carries one reference, which the caller releases.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BrowserSite::AddRef() { return static_cast<ULONG>(++refCount); }

STDMETHODIMP_(ULONG) BrowserSite::Release() {
  // The count is saved before the object may delete itself, because no member may be read after
  // delete this.
  const LONG left = --refCount;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP BrowserSite::SaveObject() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker**) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetContainer(IOleContainer**) { return E_NOINTERFACE; }
STDMETHODIMP BrowserSite::ShowObject() { return S_OK; }
STDMETHODIMP BrowserSite::OnShowWindow(BOOL) { return S_OK; }
STDMETHODIMP BrowserSite::RequestNewObjectLayout() { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = hostWindow;
  // The window is written even when it no longer exists; S_FALSE then tells the caller so.
  return IsWindow(hostWindow) ? S_OK : S_FALSE;
}
STDMETHODIMP BrowserSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::CanInPlaceActivate() { return S_OK; }
STDMETHODIMP BrowserSite::OnInPlaceActivate() { return S_OK; }
STDMETHODIMP BrowserSite::OnUIActivate() { return S_OK; }

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                           LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  // The frame is this object; the AddRef gives the caller its own reference to release. There is
  // no separate document window, so document is set to null.
  if (frame != nullptr) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
  }
  if (document != nullptr) *document = nullptr;
  RECT client = {};
  GetClientRect(hostWindow, &client);
  if (position != nullptr) *position = client;
  if (clip != nullptr) *clip = client;
  if (info != nullptr) {
    // cb is set to the oldest structure's size, matching the fields filled below.
    info->cb = kFrameInfoSize;
    info->fMDIApp = FALSE;
    info->hwndFrame = hostWindow;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

STDMETHODIMP BrowserSite::Scroll(SIZE) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::OnUIDeactivate(BOOL) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::OnInPlaceDeactivate() { return S_OK; }
STDMETHODIMP BrowserSite::DiscardUndoState() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::DeactivateAndUndo() { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::OnPosRectChange(LPCRECT) { return S_OK; }

STDMETHODIMP BrowserSite::GetBorder(LPRECT) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::RequestBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetMenu(HMENU, HOLEMENU, HWND) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::SetStatusText(LPCOLESTR) { return S_OK; }
STDMETHODIMP BrowserSite::EnableModeless(BOOL) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::TranslateAccelerator(LPMSG, WORD) { return S_OK; }

STDMETHODIMP BrowserSite::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
STDMETHODIMP BrowserSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

STDMETHODIMP BrowserSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  // No names are mapped; the browser reaches the site only through the fixed DISPIDs that Invoke
  // checks.
  if (ids != nullptr) ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP BrowserSite::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                 VARIANT* result, EXCEPINFO*, UINT*) {
  switch (member) {
    case kAmbientDownloadControl:
      if (result == nullptr) return E_POINTER;
      result->vt = VT_I4;
      result->lVal = kDownloadControlFlags;
      return S_OK;
    case kEventBeforeNavigate2:
      // Arguments last to first: cancel (0), headers, post data, frame, flags, URL (5), browser.
      if (parameters != nullptr && parameters->cArgs == 7 && !IsBlankPage(EventUrl(parameters->rgvarg[5]))) {
        Cancel(parameters, 0);
      }
      return S_OK;
    case kEventNewWindow2:
      Cancel(parameters, 0);  // cancel (0), browser
      return S_OK;
    case kEventNewWindow3:
      Cancel(parameters, 3);  // URL, context, flags, cancel (3), browser
      return S_OK;
    default:
      // Every other event or ambient property is reported as not handled, so the browser falls
      // back to its own default.
      return DISP_E_MEMBERNOTFOUND;
  }
}
