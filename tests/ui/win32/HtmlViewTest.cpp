// The text view's plain-text path: the text lands in the placeholder control, reduced to
// what a text control shows.
#include "ui/module/HtmlView.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class Placeholder {
 public:
  Placeholder() {
    window = CreateWindowExA(0, "EDIT", "template text", WS_POPUP | ES_MULTILINE, 0, 0, 200, 100,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~Placeholder() {
    if (window != nullptr) DestroyWindow(window);
  }
  std::string Text() const {
    char text[512];
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  HWND window;
};

TEST(HtmlView, ShowsTheTextAsPlainTextInThePlaceholder) {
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
  Placeholder placeholder;
  ASSERT_NE(placeholder.window, nullptr);
  HtmlView view;
  for (const Case& c : cases) {
    ShowWindow(placeholder.window, SW_HIDE);
    ShowHtmlText(&view, GetModuleHandleA(nullptr), placeholder.window, c.text);
    EXPECT_EQ(placeholder.Text(), c.expected) << (c.text ? c.text : "(null)");
    EXPECT_TRUE(IsWindowVisible(placeholder.window));
    EXPECT_FALSE(view.loaded);
    EXPECT_EQ(view.hostWindow, nullptr);
    if (c.text != nullptr) {
      EXPECT_EQ(view.text, c.text);
    }
  }
  CloseHtmlView(&view);
  DestroyHtmlView(&view);
  EXPECT_EQ(placeholder.Text(), "");
}

}  // namespace
