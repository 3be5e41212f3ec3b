#include "ui/module/HtmlView.h"

#include <windows.h>

#include <cstring>

#include "platform/Memory.h"
#include "ui/HtmlText.h"

namespace {

// Puts text into the placeholder as plain text: plain text is first made HTML (blank lines
// become line breaks, runs of spaces hard spaces), then all of it is reduced to what a text
// control can show. One buffer holds both steps; HtmlToPlain never lengthens the text, so it
// works in place.
void ShowAsPlainText(HWND placeholder, const char* text) {
  ShowWindow(placeholder, SW_SHOW);
  const size_t length = std::strlen(text);
  const size_t capacity = HtmlBufferSize(length);
  if (capacity == 0) return;
  char* buffer = static_cast<char*>(MemAlloc(capacity));
  if (buffer == nullptr) return;
  std::memcpy(buffer, text, length + 1);
  if (!HasClosingTag(buffer)) PlainToHtml(buffer, capacity);
  HtmlToPlain(buffer, buffer, capacity);
  SetWindowTextA(placeholder, buffer);
  MemFree(buffer);
}

}  // namespace

void ShowHtmlText(HtmlView* view, HINSTANCE__* instance, HWND__* placeholder, const char* text) {
  if (view == nullptr || placeholder == nullptr) return;
  if (text == nullptr) text = "";
  view->loaded = false;
  view->moduleHandle = instance;
  view->text = text;
  CloseHtmlView(view);
  // No browser host yet: the text always goes into the placeholder.
  if (view->loaded) return;
  ShowAsPlainText(placeholder, text);
}

void CloseHtmlView(HtmlView* view) {
  if (view == nullptr || view->hostWindow == nullptr) return;
  if (IsWindow(view->hostWindow)) DestroyWindow(view->hostWindow);
  view->hostWindow = nullptr;
}

void DestroyHtmlView(HtmlView* view) {
  if (view == nullptr) return;
  CloseHtmlView(view);
  view->text = nullptr;
  view->loaded = false;
}
