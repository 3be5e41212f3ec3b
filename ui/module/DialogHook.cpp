/*
 * Localises a dialog from the translation table. The caption and each child's text are translated
 * with the resource name as context. The table's entry for the empty text gives a scale that
 * resizes the dialog and moves and resizes each child. DialogHook runs this on WM_INITDIALOG, and
 * on WM_SETFONT turns on right-to-left layout when the table reads right to left.
 */
#include "ui/module/DialogHook.h"

#include "ui/DialogScale.h"

namespace {

// Dialog texts are read and translated in buffers of this size; at most this many controls
// are visited (a dialog of ours has about ten).
constexpr int kDialogTextCapacity = 1024;
constexpr int kMaxControls = 512;

void TranslateWindowText(const MessageTable* table, HWND window, const char* resourceName) {
  char text[kDialogTextCapacity];
  // A window with no text, or one whose text cannot be read, keeps its text. Otherwise the text is
  // translated in place in the same buffer.
  if (GetWindowTextA(window, text, sizeof text) <= 0) return;
  Translate(table, text, text, sizeof text, resourceName, TextKindDialog);
  SetWindowTextA(window, text);
}

ScaleRect ScreenRect(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) rect = RECT{};
  return ScaleRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

void LocaliseDialog(const MessageTable* table, HWND dialog, const char* resourceName) {
  if (table == nullptr || table->text == nullptr) return;

  char entry[kDialogTextCapacity];
  // The empty text is never shown; its translation under this dialog's context carries the scale
  // entry, and without one ParseDialogScale's result does not apply.
  Translate(table, "", entry, sizeof entry, resourceName, TextKindDialog);
  const DialogScale scale = ParseDialogScale(entry);

  const ScaleRect window = ScreenRect(dialog);
  RECT client;
  if (!GetClientRect(dialog, &client)) client = RECT{};
  DialogFrame frame;
  // The window size minus the client size is the border plus the caption. Example: a 300-wide
  // window with a 292-wide client gives a frame width of 300 + 1 - 292 = 9.
  frame.width = window.width + 1 - client.right;
  frame.height = window.height + 1 - client.bottom;
  if (scale.Applies()) {
    const ScaleRect size = ScaleDialogSize(scale, client.right, client.bottom, frame.width,
                                           frame.height);
    SetWindowPos(dialog, nullptr, 0, 0, size.width, size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  TranslateWindowText(table, dialog, resourceName);

  // Child positions are measured from inside the border, below the caption.
  frame.height -= GetSystemMetrics(SM_CYDLGFRAME);
  HWND first = GetWindow(dialog, GW_CHILD);
  HWND child = first;
  // The walk is bounded by kMaxControls and stops when the sibling chain comes back to the first
  // child.
  for (int visited = 0; child != nullptr && visited < kMaxControls; ++visited) {
    TranslateWindowText(table, child, resourceName);
    if (scale.Applies()) {
      // Child rectangles are taken in screen coordinates and placed relative to the dialog
      // window's top-left corner.
      const ScaleRect placed = ScaleChild(scale, ScreenRect(child), window.left, window.top, frame);
      SetWindowPos(child, nullptr, placed.left, placed.top, placed.width, placed.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    child = GetWindow(child, GW_HWNDNEXT);
    if (child == first) break;
  }
}

void DialogHook(HWND dialog, UINT message, const char* resourceName) {
  const MessageTable* table = CurrentMessageTable();
  if (message == WM_SETFONT) {
    // WM_SETFONT comes before WM_INITDIALOG, so the layout is mirrored before any text is
    // translated or any child is placed.
    if (table != nullptr && table->rightToLeft) {
      const LONG_PTR style = GetWindowLongPtrA(dialog, GWL_EXSTYLE);
      SetWindowLongPtrA(dialog, GWL_EXSTYLE, style | WS_EX_LAYOUTRTL);
    }
  } else if (message == WM_INITDIALOG) {
    LocaliseDialog(table, dialog, resourceName);
  }
}
