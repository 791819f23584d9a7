// editdialogs.cpp - the two small dialogs of the timeline's edits: Paste
// Repeat (how many copies, end to end or evenly spaced, the spacing in a
// chosen unit) and Insert Time (how much time to open at the cursor).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include "editdrag.h"

using namespace timeline;

namespace {

// Runs two modal dialogs and hands their answers back through the caller's pointers, which stay as
// they were unless the dialog is confirmed. Each entry point fills a record on its stack, passes
// its address to the dialog procedure through runDialog, and copies the fields out after the
// dialog has closed. The Paste Repeat procedure keeps the spacing in milliseconds and divides by
// the current unit's length only for display. The Insert Time procedure leaves conversion between
// text and time to the position format stored in its record.
constexpr int kPasteRepeatDialog = 775, kInsertTimeDialog = 802;
constexpr int kCount = 1129, kSpacing = 1130, kEndToEnd = 1134, kEven = 1136, kUnit = 1076;
constexpr int kCountSpinner = 1088, kSpacingSpinner = 1089;
constexpr double kSpacingMin = 1.0, kSpacingMax = 65536.0;

// The order is a contract: the position in this array is the unit number stored in the record, the
// list position in the combo box and the case number in unitMs.
const char* const kUnits[] = {"Minutes",     "Seconds",          "Milliseconds",  "Frames",
                              "Measures",    "Quarter Notes",    "Quarter Note Triplets",
                              "8th Notes",   "8th Note Triplets", "16th Notes",   "16th Note Triplets",
                              "32nd Notes",  "32nd Note Triplets"};
constexpr LONG kUnitCount = (LONG)(sizeof(kUnits) / sizeof(kUnits[0]));

// The time format of the Tracks window (tempo, frame rate, measure).
_yqposfmt currentFormat()
{
    // The defaults serve when there is no main view. A view's format replaces the whole structure,
    // so the tests below apply the defaults again: unitMs divides by the tempo and the frame rate,
    // and neither may be zero.
    _yqposfmt f{};
    f.frameRate = 30.0;
    f.tempo = 120.0;
    f.beatsPerMeasure = 4;
    if (tTRACKVIEW* v = Timeline_GetMainView())
        f = v->timeFormat;
    if (!(f.frameRate > 0))
        f.frameRate = 30.0;
    if (!(f.tempo > 0))
        f.tempo = 120.0;
    if (f.beatsPerMeasure == 0)
        f.beatsPerMeasure = 4;
    return f;
}

// One unit in milliseconds.
double unitMs(LONG unit)
{
    const _yqposfmt f = currentFormat();
    // A quarter note in milliseconds: 500 at tempo 120. An 8th note is then 250, a quarter note
    // triplet 333.33 and a measure of four beats 2000.
    const double q = 60000.0 / f.tempo;
    switch (unit) {
    case 0: return 60000.0;
    case 1: return 1000.0;
    case 2: return 1.0;
    case 3: return 1000.0 / f.frameRate;
    case 4: return f.beatsPerMeasure * q;
    case 5: return q;
    case 6: return q * 2 / 3;
    case 7: return q / 2;
    case 8: return q / 2 * 2 / 3;
    case 9: return q / 4;
    case 10: return q / 4 * 2 / 3;
    case 11: return q / 8;
    case 12: return q / 8 * 2 / 3;
    default: return 1000.0;
    }
}

struct PasteRepeatRecord {
    LONG count;
    double spacingMs;
    BOOL even;
    LONG unit;
};

// A stored preference below 1 counts as 100, so the upper limit never falls under the lower limit
// of 1 that readCount and spin apply.
LONG maxCount()
{
    const LONG m = Prefs_Long(TLPREF_PR_MAXCOUNT, 100);
    return m >= 1 ? m : 100;
}

void enableSpacing(HWND dlg, BOOL on)
{
    EnableWindow(GetDlgItem(dlg, kSpacing), on);
    EnableWindow(GetDlgItem(dlg, kSpacingSpinner), on);
    EnableWindow(GetDlgItem(dlg, kUnit), on);
}

// Does nothing when the dialog has no such spinner. The lower end is 1 for both spinners, matching
// the smallest count and the smallest spacing.
void bindSpinner(HWND dlg, int spinner, int buddy, LONG limit, LONG maximum)
{
    HWND s = GetDlgItem(dlg, spinner);
    if (!s)
        return;
    SendMessageA(s, YQSM_SETBUDDY, (WPARAM)GetDlgItem(dlg, buddy), limit);
    SendMessageA(s, YQCM_SETMIN, 0, 1);
    SendMessageA(s, YQCM_SETMAX, 0, maximum);
}

void showSpacing(HWND dlg, double value)
{
    char text[40];
    snprintf(text, sizeof(text), "%.3f", value);
    SetDlgItemTextA(dlg, kSpacing, text);
}

// Text without a leading number reads as 0 and becomes 1. With a maximum of 100, a typed 250 comes
// back as 100.
LONG readCount(HWND dlg)
{
    char text[24] = "";
    GetDlgItemTextA(dlg, kCount, text, sizeof(text));
    LONG n = atol(text);
    return n < 1 ? 1 : (n > maxCount() ? maxCount() : n);
}

// The result is in whatever unit the field shows, so a caller must multiply by unitMs of that same
// unit. The limits 1 and 65536 apply to the number, not to the time it stands for.
double readSpacing(HWND dlg)
{
    char text[40] = "";
    GetDlgItemTextA(dlg, kSpacing, text, sizeof(text));
    double v = atof(text);
    return v < kSpacingMin ? kSpacingMin : (v > kSpacingMax ? kSpacingMax : v);
}

// A spinner's step: the count by one, the spacing's whole part by one
// keeping its fraction; codes 8 and 9 first take what was typed.
void spin(HWND dlg, UINT message, HWND spinner, WPARAM code)
{
    const WORD action = LOWORD(code);
    const bool typed = action == YQSB_ENDSCROLL || action == YQSB_PRESS;
    if (spinner == GetDlgItem(dlg, kCountSpinner)) {
        const LONG count = readCount(dlg);
        if (typed)
            SetDlgItemInt(dlg, kCount, (UINT)count, FALSE);
        // The field is the source of truth, so the spinner is put on its value before the step is
        // computed; otherwise a step would start from an older position.
        SendMessageA(spinner, YQCM_SETPOS, 0, count);
        LONG next = Spinner_DefScrollProc(message, code, spinner, 1, 10, (int)count);
        next = next < 1 ? 1 : (next > maxCount() ? maxCount() : next);
        SetDlgItemInt(dlg, kCount, (UINT)next, FALSE);
    } else if (spinner == GetDlgItem(dlg, kSpacingSpinner)) {
        const double value = readSpacing(dlg);
        if (typed)
            showSpacing(dlg, value);
        const double whole = floor(value);
        SendMessageA(spinner, YQCM_SETPOS, 0, (LPARAM)whole);
        const int next = Spinner_DefScrollProc(message, code, spinner, 1, 10, (int)whole);
        // A value of 2.75 is split into 2 and 0.75; a step to 3 gives 3.75. The limits are applied
        // after the fraction is added back, because 65535.5 stepped to 65536 would give 65536.5.
        double stepped = next + (value - whole);
        stepped = stepped < kSpacingMin ? kSpacingMin : (stepped > kSpacingMax ? kSpacingMax : stepped);
        showSpacing(dlg, stepped);
    }
}

// The record arrives with WM_INITDIALOG and is kept in the dialog's user data, so the pointer is
// null for messages that come earlier. While the dialog runs, r->unit must name the unit the
// spacing field is shown in.
INT_PTR CALLBACK pasteRepeatProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* r = reinterpret_cast<PasteRepeatRecord*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        r = reinterpret_cast<PasteRepeatRecord*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)r);
        HWND combo = GetDlgItem(dlg, kUnit);
        for (LONG i = 0; i < kUnitCount; ++i) {
            const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)kUnits[i]);
            SendMessageA(combo, CB_SETITEMDATA, (WPARAM)at, i);
        }
        // Selects by list position, which is read back as the unit number later. The combo box
        // must therefore keep the strings in the order they were added.
        SendMessageA(combo, CB_SETCURSEL, (WPARAM)r->unit, 0);
        bindSpinner(dlg, kCountSpinner, kCount, 9, maxCount());
        // The spacing's spinner reaches as far as the spacing does: a
        // spinner range below it would cut a large spacing down at a step.
        bindSpinner(dlg, kSpacingSpinner, kSpacing, 15, (LONG)kSpacingMax);
        SetDlgItemInt(dlg, kCount, (UINT)r->count, FALSE);
        showSpacing(dlg, r->spacingMs / unitMs(r->unit));
        CheckRadioButton(dlg, kEndToEnd, kEven, r->even ? kEven : kEndToEnd);
        enableSpacing(dlg, r->even);
        return TRUE;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        spin(dlg, message, reinterpret_cast<HWND>(lParam), wParam);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kEndToEnd:
        case kEven: enableSpacing(dlg, IsDlgButtonChecked(dlg, kEven) == BST_CHECKED); return TRUE;
        case kUnit:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // The order matters: the text is still in the old unit, so it is turned into
                // milliseconds before r->unit changes. At tempo 120, 2 seconds become 2000 ms and
                // then show as 4.000 quarter notes.
                const double ms = readSpacing(dlg) * unitMs(r->unit);
                r->unit = (LONG)SendDlgItemMessageA(dlg, kUnit, CB_GETCURSEL, 0, 0);
                showSpacing(dlg, ms / unitMs(r->unit));
            }
            return TRUE;
        case IDOK:
            r->count = readCount(dlg);
            r->unit = (LONG)SendDlgItemMessageA(dlg, kUnit, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives -1 when nothing is selected; such a value becomes 1, seconds,
            // before unitMs uses it.
            if (r->unit < 0 || r->unit >= kUnitCount)
                r->unit = 1;
            r->spacingMs = readSpacing(dlg) * unitMs(r->unit);
            r->even = IsDlgButtonChecked(dlg, kEven) == BST_CHECKED;
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 2); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

struct InsertTimeRecord {
    NANOTIME amount;
    _yqposfmt format;
};

// The field is rewritten only when the amount changed, which puts the text into the format's own
// notation. Text that reads as the same amount stays as typed.
void readAmount(HWND dlg, InsertTimeRecord* r)
{
    char text[41] = "";
    GetDlgItemTextA(dlg, kCount, text, sizeof(text));
    const NANOTIME value = YqTextToNanoTimeToken(text, &r->format, FALSE, nullptr);
    if (value != r->amount) {
        r->amount = value;
        char shown[64] = "";
        YqNanoTimeToText(shown, &r->format, r->amount, FALSE);
        SetDlgItemTextA(dlg, kCount, shown);
    }
}

INT_PTR CALLBACK insertTimeProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* r = reinterpret_cast<InsertTimeRecord*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        r = reinterpret_cast<InsertTimeRecord*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)r);
        char shown[64] = "";
        YqNanoTimeToText(shown, &r->format, r->amount, FALSE);
        SetDlgItemTextA(dlg, kCount, shown);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kCount && HIWORD(wParam) == EN_KILLFOCUS) {
            readAmount(dlg, r);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            // Pressing Enter confirms the dialog without moving the focus, so the field is read
            // here as well as on EN_KILLFOCUS.
            readAmount(dlg, r);
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, 2);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

// The call returns only after the dialog has closed, which lets callers pass the address of a
// local record. When no resource module is found, the template is taken from the program itself.
INT_PTR runDialog(int id, HWND owner, DLGPROC proc, LPARAM record)
{
    HMODULE module = YqFindResInstance(App_GetLanguage(), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    return DialogBoxParamA(module ? module : GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, proc, record);
}

}  // namespace

int PasteRepeat_Run(HWND owner, LONG* count, NANOTIME* spacing, LONG* mode, LONG* unit)
{
    PasteRepeatRecord r{1, 1000.0, FALSE, 1};
    if (count && *count > 0)
        r.count = *count;
    // NANOTIME counts 10000 units to the millisecond, so 5000000 becomes 500 ms. A missing or
    // non-positive spacing leaves the default of one second.
    if (spacing && *spacing > 0)
        r.spacingMs = (double)*spacing * 0.0001;
    r.even = mode && *mode == 0;
    if (unit && *unit > 0 && *unit < kUnitCount)
        r.unit = *unit;
    const INT_PTR answer = runDialog(kPasteRepeatDialog, owner, pasteRepeatProc, (LPARAM)&r);
    // DialogBoxParamA gives -1 or 0 when the dialog could not run, while the procedure ends with 1
    // for OK and 2 for Cancel. Callers thus see -1 for failure, 1 for cancelled and 0 for
    // accepted.
    if (answer == -1 || answer == 0)
        return -1;
    if (answer != 1)
        return 1;
    if (count)
        *count = r.count;
    if (spacing)
        *spacing = (NANOTIME)llround(r.spacingMs * 10000.0);
    if (mode)
        *mode = r.even ? 0 : 1;
    if (unit)
        *unit = r.unit;
    return 0;
}

int InsertTime_Run(HWND owner, NANOTIME* amount)
{
    InsertTimeRecord r{amount ? *amount : 0, currentFormat()};
    // The amount is a length, not a place on the ruler, so the format's offset must not be added
    // to it and a measures format is exchanged for its length form.
    r.format.offset = 0;
    if (r.format.type == YQPOSFMT_MEASURES)
        r.format.type = YQPOSFMT_MEASURELEN;
    const INT_PTR answer = runDialog(kInsertTimeDialog, owner, insertTimeProc, (LPARAM)&r);
    if (answer != 1)
        return 1;
    if (amount)
        *amount = r.amount;
    return 0;
}

HRESULT Timeline_InsertTime(tTRACKVIEW* view)
{
    if (!view || !view->project)
        return E_INVALIDARG;
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    // The dialog opens with the length of the time selection as its proposal. Cancelling returns
    // 1, a success code that differs from S_OK, and the project is left alone.
    NANOTIME amount = length;
    if (InsertTime_Run(view->hwnd, &amount) != 0)
        return 1;
    return Timeline_InsertTimeAmount(view, amount);
}
