// spinfield.cpp - a number in an edit field with a kernel spinner beside it.
#include "spinfield.h"
#include <stdio.h>
#include "talunk.h"

namespace shell {

// Ties a spinner to an edit field and moves numbers between the two. The edit holds the number as
// text; scroll takes the caller's value, steps it, shows it and returns it, so the caller must
// keep the result for the next call.
void attach(HWND dialog, int spinnerId, int editId, LONG minimum, LONG maximum)
{
    HWND spinner = GetDlgItem(dialog, spinnerId);
    if (!spinner)
        return;
    SendMessageA(spinner, YQSM_SETBUDDY, (WPARAM)GetDlgItem(dialog, editId), 12);
    SendMessageA(spinner, YQCM_SETMIN, 0, minimum);
    SendMessageA(spinner, YQCM_SETMAX, 0, maximum);
}

void show(HWND dialog, int editId, LONG value)
{
    char text[24];
    snprintf(text, sizeof(text), "%ld", (long)value);
    SetDlgItemTextA(dialog, editId, text);
}

LONG read(HWND dialog, int editId, LONG fallback, LONG minimum, LONG maximum)
{
    char text[64] = "";
    GetDlgItemTextA(dialog, editId, text, sizeof(text));
    return YqTextToLongTokenEx(text, fallback, minimum, maximum, nullptr);
}

LONG scroll(HWND dialog, int spinnerId, int editId, WPARAM code, LONG value, LONG minimum, LONG maximum)
{
    const WORD scrollCode = LOWORD(code);
    // Typed text is taken over just for these two codes; for others the caller's value counts.
    if (scrollCode == YQSB_ENDSCROLL || scrollCode == YQSB_PRESS) {
        value = read(dialog, editId, value, minimum, maximum);
        show(dialog, editId, value);
    }
    LONG next = Spinner_DefScrollProc(WM_VSCROLL, code, GetDlgItem(dialog, spinnerId), 1, 2, (int)value);
    // The step may leave the range: with 1 to 10, a next value of 11 becomes 10.
    next = next < minimum ? minimum : next > maximum ? maximum : next;
    show(dialog, editId, next);
    return next;
}

}  // namespace shell
