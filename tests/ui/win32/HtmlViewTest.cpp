// The text view under Wine, where the browser has no HTML engine (the test runs disable it):
// the fallback in a plain and in a rich edit placeholder, the hosting object's interfaces,
// the browser created and activated in a host window, and the document built from text in
// the system's code page.
#include "ui/module/HtmlView.h"

#include <windows.h>
#include <exdisp.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/AnsiText.h"
#include "ui/HtmlDocument.h"
#include "ui/HtmlText.h"
#include "ui/module/BrowserSite.h"

namespace {

class Window {
 public:
  Window(const char* className, DWORD style, int width = 300, int height = 200) {
    window = CreateWindowExA(0, className, "template text", WS_POPUP | style, 0, 0, width, height,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~Window() {
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
  }
  std::string Text() const {
    char text[512];
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  HWND window;
};

TEST(HtmlView, PlainPlaceholderShowsTheTextWithoutMarkup) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"First line\r\nsecond line\r\n\r\nNext  paragraph", "First line second line\r\nNext paragraph"},
      {"<html><body><p>Hello</p>World<br>again &amp; more</body></html>",
       "Hello\r\n\r\nWorld\r\nagain more"},
      {"", ""},
      {nullptr, ""},
  };
  Window placeholder("EDIT", ES_MULTILINE);
  ASSERT_NE(placeholder.window, nullptr);
  HtmlView view;
  for (const Case& c : cases) {
    ShowWindow(placeholder.window, SW_HIDE);
    ShowHtmlText(&view, GetModuleHandleA(nullptr), placeholder.window, c.text);
    EXPECT_EQ(placeholder.Text(), c.expected) << (c.text ? c.text : "(null)");
    EXPECT_TRUE(IsWindowVisible(placeholder.window));
    EXPECT_FALSE(view.loaded);
    EXPECT_EQ(view.hostWindow, nullptr);
    EXPECT_EQ(view.formatted, nullptr);
    if (c.text != nullptr) {
      EXPECT_EQ(view.text, c.text);
    }
  }
  // The host window's class was registered on the way: the browser path was tried.
  WNDCLASSA hostClass;
  EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), kHtmlViewClassName, &hostClass));
  CloseHtmlView(&view);
  DestroyHtmlView(&view);
  EXPECT_FALSE(view.oleReady);
}

std::wstring WideText(HWND control) {
  wchar_t text[512];
  GETTEXTEX get = {sizeof text, GT_DEFAULT, 1200, nullptr, nullptr};
  const LRESULT n = SendMessageW(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                 reinterpret_cast<LPARAM>(text));
  return std::wstring(text, static_cast<size_t>(n));
}

// The effects and colour of the character at position.
CHARFORMATW FormatAt(HWND control, LONG position) {
  SendMessageW(control, EM_SETSEL, position, position + 1);
  CHARFORMATW format = {};
  format.cbSize = sizeof format;
  SendMessageW(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

PARAFORMAT ParagraphAt(HWND control, LONG position) {
  SendMessageW(control, EM_SETSEL, position, position);
  PARAFORMAT paragraph = {};
  paragraph.cbSize = sizeof paragraph;
  SendMessageW(control, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
  return paragraph;
}

TEST(HtmlView, RichEditPlaceholderShowsTheMarkupFormatted) {
  ASSERT_NE(LoadLibraryW(L"riched20.dll"), nullptr);
  Window placeholder("RichEdit20A", ES_MULTILINE | ES_READONLY);
  ASSERT_NE(placeholder.window, nullptr);
  // The dialog gives the control its font (without one the bold system font is the default).
  SendMessageA(placeholder.window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  const std::string text = Ansi("<h1>标题</h1><b>粗体</b> <i>it</i> <u>under</u> <font color=red>red</font>"
                                "<ul><li>one</li><li>two</li></ul><a href=\"x.htm\">link</a>");
  HtmlView view;
  ShowHtmlText(&view, GetModuleHandleA(nullptr), placeholder.window, text.c_str());
  EXPECT_FALSE(view.loaded);
  EXPECT_EQ(view.formatted, placeholder.window);
  EXPECT_TRUE(IsWindowVisible(placeholder.window));
  const std::wstring shown = WideText(placeholder.window);
  EXPECT_EQ(shown, L"\u6807\u9898\r\r\u7C97\u4F53 it under red\r\u25CF\tone\r\u25CF\ttwo\rlink");

  struct Expected {
    LONG position;
    DWORD effects;  // among bold, italic, underline
    COLORREF colour;  // CLR_INVALID: the automatic colour
  };
  const Expected expected[] = {
      {0, CFE_BOLD, CLR_INVALID},           // the heading
      {4, CFE_BOLD, CLR_INVALID},           // 粗
      {7, CFE_ITALIC, CLR_INVALID},         // i
      {10, CFE_UNDERLINE, CLR_INVALID},     // u
      {15, 0, RGB(255, 0, 0)},              // the space after "under" takes the next format
      {16, 0, RGB(255, 0, 0)},              // r
      {22, 0, CLR_INVALID},                 // o
      {32, CFE_UNDERLINE, RGB(0, 0, 255)},  // the link
  };
  for (const Expected& e : expected) {
    const CHARFORMATW format = FormatAt(placeholder.window, e.position);
    EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE), e.effects) << e.position;
    if (e.colour == CLR_INVALID) {
      EXPECT_TRUE(format.dwEffects & CFE_AUTOCOLOR) << e.position;
    } else {
      EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR) << e.position;
      EXPECT_EQ(format.crTextColor, e.colour) << e.position;
    }
  }
  EXPECT_EQ(FormatAt(placeholder.window, 0).yHeight, 2 * FormatAt(placeholder.window, 4).yHeight);
  // The items hang: text indented by 360 twips, the bullet 240 before it.
  const PARAFORMAT item = ParagraphAt(placeholder.window, 22);
  EXPECT_EQ(item.dxStartIndent + item.dxOffset, 360);
  EXPECT_EQ(item.dxOffset, 240);
  EXPECT_EQ(ParagraphAt(placeholder.window, 32).dxOffset, 0);

  // Closing leaves an empty control with plain paragraphs and the default format, for the log.
  CloseHtmlView(&view);
  EXPECT_EQ(view.formatted, nullptr);
  EXPECT_EQ(WideText(placeholder.window), L"");
  SendMessageA(placeholder.window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("log line"));
  EXPECT_EQ(FormatAt(placeholder.window, 0).dwEffects & (CFE_BOLD | CFE_UNDERLINE), 0u);
  EXPECT_EQ(ParagraphAt(placeholder.window, 0).dxOffset, 0);
  EXPECT_EQ(ParagraphAt(placeholder.window, 0).dxStartIndent, 0);
  DestroyHtmlView(&view);
}

// Each identifier the site answers, and the interface it gives.
TEST(BrowserSite, QueryInterfaceAnswersItsFourInterfacesAndUnknown) {
  Window host("STATIC", 0, 200, 100);
  BrowserSite* site = new BrowserSite(host.window);
  struct Case {
    IID iid;
    void* expected;
  };
  const Case cases[] = {
      {IID_IOleClientSite, static_cast<IOleClientSite*>(site)},
      {IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(site)},
      {IID_IOleInPlaceFrame, static_cast<IOleInPlaceFrame*>(site)},
      {IID_IDispatch, static_cast<IDispatch*>(site)},
      {IID_IUnknown, static_cast<IOleClientSite*>(site)},
      {kBrowserEventsId, static_cast<IDispatch*>(site)},
  };
  LONG references = 1;
  for (const Case& c : cases) {
    void* out = nullptr;
    EXPECT_EQ(site->QueryInterface(c.iid, &out), S_OK);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(site->refCount, ++references);
  }
  // The four interfaces are four different pointers into one object.
  EXPECT_NE(static_cast<void*>(static_cast<IOleInPlaceSite*>(site)), static_cast<void*>(static_cast<IOleClientSite*>(site)));
  void* out = &references;
  EXPECT_EQ(site->QueryInterface(IID_IOleObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(site->refCount, references);

  // Through the secondary interfaces' entry points: one count, one object.
  IOleInPlaceFrame* frame = site;
  IDispatch* dispatch = site;
  IOleInPlaceSite* inPlace = site;
  EXPECT_EQ(frame->AddRef(), static_cast<ULONG>(references + 1));
  EXPECT_EQ(dispatch->Release(), static_cast<ULONG>(references));
  void* fromFrame = nullptr;
  EXPECT_EQ(frame->QueryInterface(IID_IOleClientSite, &fromFrame), S_OK);
  EXPECT_EQ(fromFrame, static_cast<IOleClientSite*>(site));
  ++references;
  HWND window = nullptr;
  EXPECT_EQ(frame->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host.window);
  while (references > 1) EXPECT_EQ(inPlace->Release(), static_cast<ULONG>(--references));
  EXPECT_EQ(site->Release(), 0u);  // deleted
}

TEST(BrowserSite, MethodsAnswerAsTheHostNeeds) {
  Window host("STATIC", 0, 200, 100);
  BrowserSite site(host.window);
  EXPECT_EQ(site.objectRect.right, 200);
  EXPECT_EQ(site.objectRect.bottom, 100);
  EXPECT_EQ(site.SaveObject(), E_NOTIMPL);
  EXPECT_EQ(site.GetContainer(nullptr), E_NOINTERFACE);
  EXPECT_EQ(site.ShowObject(), S_OK);
  EXPECT_EQ(site.CanInPlaceActivate(), S_OK);
  EXPECT_EQ(site.OnUIDeactivate(FALSE), E_NOTIMPL);
  EXPECT_EQ(site.SetStatusText(L"x"), S_OK);
  EXPECT_EQ(site.TranslateAccelerator(nullptr, 0), S_OK);
  EXPECT_EQ(site.EnableModeless(TRUE), E_NOTIMPL);
  EXPECT_EQ(site.GetTypeInfoCount(nullptr), E_NOTIMPL);

  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(&site);
  RECT position = {}, clip = {};
  OLEINPLACEFRAMEINFO info = {};
  EXPECT_EQ(site.GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(&site));
  EXPECT_EQ(site.refCount, 2);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(position.right, 200);
  EXPECT_EQ(clip.bottom, 100);
  EXPECT_EQ(info.cb, 20u);
  EXPECT_EQ(info.hwndFrame, host.window);
  EXPECT_FALSE(info.fMDIApp);
  EXPECT_EQ(info.haccel, nullptr);
  frame->Release();

  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"anything");
  EXPECT_EQ(site.GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(site.Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);

  // Offline: no scripts (0x80), Java (0x100), ActiveX (0x200, 0x400), and no images (0x10).
  VARIANT result = {};
  DISPPARAMS none = {};
  EXPECT_EQ(site.Invoke(kAmbientDownloadControl, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                        nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal & 0x790, 0x780);
  EXPECT_EQ(result.lVal & 0x10000000, 0x10000000);  // offline whatever the connection

  // Navigation: the blank page is let through, any other address is cancelled.
  for (const wchar_t* address : {L"about:blank", L"http://example.invalid/x.htm", L"file:///c:/x"}) {
    VARIANT_BOOL cancel = VARIANT_FALSE;
    BSTR url = SysAllocString(address);
    VARIANT urlValue = {};
    urlValue.vt = VT_BSTR;
    urlValue.bstrVal = url;
    VARIANT arguments[7] = {};
    arguments[0].vt = VT_BOOL | VT_BYREF;
    arguments[0].pboolVal = &cancel;
    arguments[5].vt = VT_VARIANT | VT_BYREF;
    arguments[5].pvarVal = &urlValue;
    DISPPARAMS parameters = {arguments, nullptr, 7, 0};
    EXPECT_EQ(site.Invoke(kEventBeforeNavigate2, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr,
                          nullptr, nullptr),
              S_OK);
    EXPECT_EQ(cancel, std::wstring(address) == L"about:blank" ? VARIANT_FALSE : VARIANT_TRUE) << address;
    SysFreeString(url);
  }
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT arguments[2] = {};
  arguments[0].vt = VT_BOOL | VT_BYREF;
  arguments[0].pboolVal = &cancel;
  DISPPARAMS parameters = {arguments, nullptr, 2, 0};
  site.Invoke(kEventNewWindow2, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
  EXPECT_EQ(cancel, VARIANT_TRUE);

  // The window gone: S_FALSE.
  DestroyWindow(host.window);
  HWND window = nullptr;
  EXPECT_EQ(site.GetWindow(&window), S_FALSE);
}

// The browser itself (Wine's, without an HTML engine here): created in a host window of the
// view's class, activated in place, resized with the window, and released on destruction.
TEST(HtmlView, BrowserIsHostedActivatedResizedAndReleased) {
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_FALSE(BrowserUsable());  // the engine is disabled in the test runs
  {
    // The view's first ShowHtmlText registers the host class.
    Window placeholder("EDIT", ES_MULTILINE);
    HtmlView first;
    ShowHtmlText(&first, GetModuleHandleA(nullptr), placeholder.window, "x");
    DestroyHtmlView(&first);
  }
  Window parent("STATIC", 0, 400, 300);
  HtmlView view;
  HWND host = CreateWindowExA(0, kHtmlViewClassName, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 320, 240,
                              parent.window, nullptr, GetModuleHandleA(nullptr), &view);
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(view.loaded);
  ASSERT_TRUE(CreateBrowser(&view, host));
  ASSERT_NE(view.site, nullptr);
  ASSERT_NE(view.browser, nullptr);
  EXPECT_EQ(view.hostWindow, host);
  EXPECT_NE(view.site->browserObject, nullptr);
  EXPECT_NE(view.site->eventsCookie, 0u);
  VARIANT_BOOL offline = VARIANT_FALSE;
  EXPECT_EQ(view.browser->get_Offline(&offline), S_OK);
  EXPECT_EQ(offline, VARIANT_TRUE);
  // In-place activation gave the browser a window inside the host, the host's size.
  HWND inside = GetWindow(host, GW_CHILD);
  ASSERT_NE(inside, nullptr);
  RECT rect;
  GetClientRect(inside, &rect);
  EXPECT_EQ(rect.right, 320);
  EXPECT_EQ(rect.bottom, 240);
  SetWindowPos(host, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(view.site->objectRect.right, 200);
  EXPECT_EQ(view.site->objectRect.bottom, 150);
  GetClientRect(inside, &rect);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 150);

  // Destroying the host closes the browser: every reference to the site is given back.
  BrowserSite* site = view.site;
  site->AddRef();
  DestroyWindow(host);
  EXPECT_EQ(view.site, nullptr);
  EXPECT_EQ(view.browser, nullptr);
  EXPECT_EQ(site->browserObject, nullptr);
  EXPECT_EQ(site->Release(), 0u);
  OleUninitialize();
}

TEST(HtmlView, DocumentIsUtf8FromTheAnsiCodePage) {
  // "中文" in code page 936 (the test runs' code page) becomes UTF-8 behind the mark.
  const std::string text = Ansi("<b>中文</b>");
  ASSERT_EQ(text, "<b>\xD6\xD0\xCE\xC4</b>");
  const size_t capacity = HtmlBufferSize(text.size());
  std::vector<char> block(capacity, 0);
  const size_t length = BuildHtmlDocument(text.c_str(), true, block.data(), capacity);
  EXPECT_EQ(std::string(block.data(), length),
            "\xEF\xBB\xBF<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
            "</head><b>\xE4\xB8\xAD\xE6\x96\x87</b></html>");
}

}  // namespace
