// Placeholder until the text view lands: shows text in the placeholder control.
#pragma once
#include <windows.h>
class HtmlView {};
void ShowHtmlText(HtmlView& view, HINSTANCE instance, HWND placeholder, const char* text);
void CloseHtmlView(HtmlView& view);
