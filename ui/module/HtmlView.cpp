#include "ui/module/HtmlView.h"
void ShowHtmlText(HtmlView&, HINSTANCE, HWND placeholder, const char* text) { SetWindowTextA(placeholder, text); }
void CloseHtmlView(HtmlView&) {}
