// spinfield.h - a number in an edit field with a kernel spinner beside it,
// as the program's dialogs show their counts and levels: the buddy edit is
// read back with a range and a fallback, a spinner scroll steps the value
// within the range, and the value is shown as "%d".  UI thread.
#pragma once
#include <windows.h>

namespace shell {

// Makes the edit the spinner's buddy and gives the spinner its range.
void attach(HWND dialog, int spinnerId, int editId, LONG minimum, LONG maximum);
// Shows the number in the edit.
void show(HWND dialog, int editId, LONG value);
// The edit's number limited to the range, or fallback when it cannot be read.
LONG read(HWND dialog, int editId, LONG fallback, LONG minimum, LONG maximum);
// The value after a WM_VSCROLL of the spinner with the scroll code: for
// codes 8 and 9 the typed number is taken first; then one step (line 1,
// page 2), limited to the range.  The edit shows the result.
LONG scroll(HWND dialog, int spinnerId, int editId, WPARAM code, LONG value, LONG minimum, LONG maximum);

}  // namespace shell
