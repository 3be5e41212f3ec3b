/*
 * Overwrites an edit control's text with blanks, then empties the control and its undo buffer.
 */
#include "ui/module/PromptWipe.h"

void WipeEditControl(HWND edit) {
  if (edit == nullptr) return;
  char blanks[128];
  int length = GetWindowTextLengthA(edit);
  // At most 127 blanks, the array's size less its terminator.
  if (length > static_cast<int>(sizeof blanks) - 1) length = sizeof blanks - 1;
  if (length > 0) {
    for (int i = 0; i < length; ++i) blanks[i] = ' ';
    blanks[length] = '\0';
    SetWindowTextA(edit, blanks);
  }
  SetWindowTextA(edit, "");
  SendMessageA(edit, EM_EMPTYUNDOBUFFER, 0, 0);
}
