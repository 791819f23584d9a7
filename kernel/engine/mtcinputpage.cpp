// mtcinputpage.cpp - the MTC Input page: trigger-only chasing, free-wheeling
// over time code drop-outs (for how long, and how much slack), and the
// synchronisation delay.  The times show in seconds with three decimals;
// each has a kernel spinner beside its edit.  Typed text counts on Apply.
#include <windows.h>
#include <commctrl.h>
#include <math.h>
#include "talunk.h"
#include "talunk/controls.h"
#include "talunk/spinner.h"
#include "transportobject.h"
#include "syncpagerecords.h"

namespace talunk::engine {

namespace {

constexpr int kTrigger = 1130, kFreewheel = 1095;
// The Slack group edits jumpThreshold, the Play group freewheelTime and the Delay group preRoll.
// The first two are enabled with free-wheeling, the delay whenever a device is set.
constexpr int kSlackLabel = 1116, kSlackEdit = 1118, kSlackSpin = 1134;
constexpr int kPlayLabel = 1115, kPlayEdit = 1117, kPlaySpin = 1133;
constexpr int kDelayLabel = 1160, kDelayEdit = 1121, kDelaySpin = 1135;
// Stored times are in units of 100 ns; divided by 10000 they give the milliseconds that the Play
// and Slack spinners count in.
constexpr LONGLONG kSecond = 10000000;
// The same 20 seconds stand as 20000 ms in the spinner range of refreshTimes() and as the bound on
// typed seconds in scrolled(); the three have to change together.
constexpr LONGLONG kLongestPlayback = 200000000;  // 20 seconds

// Pairs of control id and help topic, ended by two zeros. The ids repeat the constants above as
// plain numbers, so a renumbered control has to be changed here too.
const DWORD kHelpTable[] = {1130, 130, 1095, 131, 1116, 132, 1118, 132, 1134, 132, 1115, 133, 1117, 133,
                            1133, 133, 1160, 134, 1121, 134, 1135, 134, 0, 0};

using Record = GeneratorPageRecord<MtcInputSettings>;

// An unlisted rate code falls to 30000/1001, about 29.97 frames a second, so the result is never
// zero and fourFrames() can divide by it.
double framesPerSecond(DWORD rate)
{
    switch (rate) {
    case YQSMPTE_30: return 30.0;
    case YQSMPTE_25: return 25.0;
    case YQSMPTE_24: return 24.0;
    default: return 30000.0 / 1001.0;
    }
}

// The duration of four frames at the rate: the least slack time.
LONGLONG fourFrames(DWORD rate)
{
    // At 25 frames a second this is 4 * 10000000 / 25 = 1600000, or 160 ms; at 30 the cast cuts
    // 1333333.3 to 1333333.
    return (LONGLONG)(4.0 * kSecond / framesPerSecond(rate));
}

// The frame count of a time at the delay's rate (one millisecond more, so
// that a whole number of seconds is not a frame short).
DWORD delayFrames(DWORD rate, LONGLONG t)
{
    _smpteval s{};
    s.type = rate;
    YQSMPTE_NanoToSMPTE(t, &s);
    return YQSMPTE_SMPTEToFrameCount(&s);
}

void showSeconds(HWND dlg, int edit, LONGLONG t)
{
    // The division drops what is finer than a millisecond: 1333333 becomes 133, shown as 0.133.
    YqSetDlgItemText(dlg, edit, "%.3z", (int)(t / 10000));
}

double typedSeconds(HWND dlg, int edit)
{
    char text[64] = {};
    GetDlgItemTextA(dlg, edit, text, sizeof text);
    double v = YqTextToDoubleToken(text, nullptr);
    // A NaN would slip through the callers' range tests, since its comparisons are false, and then
    // be cast to an integer; it counts as 0 here, and so does an infinity.
    return isfinite(v) ? v : 0.0;
}

void enable(HWND dlg, std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        EnableWindow(GetDlgItem(dlg, id), on);
}

void spinnerRange(HWND dlg, int spin, LONG lo, LONG hi, LONG pos)
{
    HWND w = GetDlgItem(dlg, spin);
    SendMessageA(w, YQCM_SETMIN, 0, lo);
    SendMessageA(w, YQCM_SETMAX, 0, hi);
    SendMessageA(w, YQCM_SETPOS, 0, pos);
}

void refreshTimes(HWND dlg, Record* rec)
{
    const MtcInputSettings& s = rec->copy.s;
    const bool device = s.device != nullptr;
    const bool freewheel = device && s.freewheel;
    enable(dlg, {kPlayLabel, kPlayEdit, kPlaySpin, kSlackLabel, kSlackEdit, kSlackSpin}, freewheel);
    if (freewheel) {
        spinnerRange(dlg, kPlaySpin, 0, 20000, (LONG)(s.freewheelTime / 10000));
        showSeconds(dlg, kPlayEdit, s.freewheelTime);
        // The lower end follows the rate: the slack runs from 160 to 1000 ms at 25 frames a
        // second, from 133 ms at 30.
        spinnerRange(dlg, kSlackSpin, (LONG)(fourFrames(s.rateCode) / 10000), 1000, (LONG)(s.jumpThreshold / 10000));
        showSeconds(dlg, kSlackEdit, s.jumpThreshold);
    }
}

void refreshDelay(HWND dlg, Record* rec)
{
    const MtcInputSettings& s = rec->copy.s;
    const bool device = s.device != nullptr;
    enable(dlg, {kDelayLabel, kDelayEdit, kDelaySpin}, device);
    // The delay is counted in frames at the current rate, whatever rate its record carries; the
    // type is set on a local copy so that the stored setting stays as it is. At 25 frames a second
    // the spinner's five seconds are 125 frames.
    _smpteval delay = s.preRoll;
    delay.type = s.rateCode;
    spinnerRange(dlg, kDelaySpin, 0, (LONG)delayFrames(s.rateCode, 5 * kSecond), (LONG)YQSMPTE_SMPTEToFrameCount(&delay));
    showSeconds(dlg, kDelayEdit, (LONGLONG)YQSMPTE_SMPTEToNanos(&delay));
}

void refresh(HWND dlg, Record* rec)
{
    const MtcInputSettings& s = rec->copy.s;
    const bool device = s.device != nullptr;
    EnableWindow(GetDlgItem(dlg, kFreewheel), device);
    CheckDlgButton(dlg, kFreewheel, device && s.freewheel ? BST_CHECKED : BST_UNCHECKED);
    refreshTimes(dlg, rec);
    refreshDelay(dlg, rec);
    EnableWindow(GetDlgItem(dlg, kTrigger), device);
    // The box shows the opposite of chaseOn, and WM_COMMAND reverses it again when storing.
    CheckDlgButton(dlg, kTrigger, device && !s.chaseOn ? BST_CHECKED : BST_UNCHECKED);
}

// One time group's scroll (or typed text, codes 8 and 9): true when the
// stored time changed.
bool scrolled(HWND dlg, Record* rec, int spin, int code)
{
    MtcInputSettings& s = rec->copy.s;
    // Code 9 comes from this page itself: the Apply path in mtcInputPageProc() passes it to have
    // the edit's text taken without a spinner movement.
    const bool typed = code == YQSB_ENDSCROLL || code == 9;
    HWND spinner = GetDlgItem(dlg, spin);
    LONG value = 0, stored = 0, small = 1, large = 1;
    int edit = 0;
    if (spin == kPlaySpin) {
        edit = kPlayEdit;
        stored = (LONG)(s.freewheelTime / 10000);
        value = stored;
        if (typed) {
            double seconds = typedSeconds(dlg, edit);
            seconds = seconds < 0 ? 0 : seconds > 20 ? 20 : seconds;
            value = (LONG)(seconds * 1000);
            showSeconds(dlg, edit, (LONGLONG)value * 10000);
        }
        small = 1;
        large = 100;
    } else if (spin == kSlackSpin) {
        edit = kSlackEdit;
        stored = (LONG)(s.jumpThreshold / 10000);
        value = stored;
        const LONGLONG least = fourFrames(s.rateCode);
        if (typed) {
            double t = typedSeconds(dlg, edit) * kSecond;
            // The bounds are tested in 100 ns, before the change to milliseconds. A typed 0.05 at
            // 25 frames a second is 500000, is raised to 1600000 and gives a value of 160.
            t = t < least ? least : t > kSecond ? kSecond : t;
            showSeconds(dlg, edit, (LONGLONG)t);
            value = (LONG)(t * 0.0001);
        }
        // A small step is four frames and a large one eight: 160 and 320 ms at 25 frames a second.
        small = (LONG)(least / 10000);
        large = 2 * small;
    } else {
        edit = kDelayEdit;
        _smpteval delay = s.preRoll;
        delay.type = s.rateCode;
        stored = (LONG)YQSMPTE_SMPTEToFrameCount(&delay);
        value = stored;
        if (typed) {
            double seconds = typedSeconds(dlg, edit);
            seconds = seconds < 0 ? 0 : seconds > 5 ? 5 : seconds;
            const LONGLONG t = (LONGLONG)(seconds * kSecond) + 10000;
            showSeconds(dlg, edit, t);
            value = (LONG)delayFrames(s.rateCode, t);
        }
        small = 1;
        large = 4;
    }
    const LONG next = Spinner_DefScrollProc(WM_VSCROLL, code, spinner, small, large, value);
    bool changed = false;
    // Both sides are in spinner units, milliseconds or frames. A stored slack of 1333333 compares
    // as 133, so a result of 133 leaves the setting and its finer digits alone and does not mark
    // the page as changed.
    if (next != stored) {
        if (spin == kPlaySpin) {
            LONGLONG t = (LONGLONG)next * 10000;
            s.freewheelTime = t < 0 ? 0 : t > kLongestPlayback ? kLongestPlayback : t;
            showSeconds(dlg, edit, s.freewheelTime);
        } else if (spin == kSlackSpin) {
            s.jumpThreshold = (LONGLONG)next * 10000;
            showSeconds(dlg, edit, s.jumpThreshold);
        } else {
            _smpteval delay{};
            delay.type = s.rateCode;
            YQSMPTE_FrameCountToSMPTE(&delay, (DWORD)(next < 0 ? 0 : next));
            s.preRoll = delay;
            showSeconds(dlg, edit, (LONGLONG)YQSMPTE_SMPTEToNanos(&delay));
        }
        rec->copy.changed = true;
        changed = true;
    }
    // The group is shown again from the stored setting even when nothing changed, so that typed
    // text which was out of range or finer than a frame is replaced.
    if (spin == kDelaySpin)
        refreshDelay(dlg, rec);
    else
        refreshTimes(dlg, rec);
    return changed;
}

void attach(HWND dlg, int spin, int edit, int limit, LONG hi)
{
    HWND spinner = GetDlgItem(dlg, spin);
    SendMessageA(spinner, YQSM_SETBUDDY, (WPARAM)GetDlgItem(dlg, edit), limit);
    SendMessageA(spinner, YQCM_SETMIN, 0, 0);
    SendMessageA(spinner, YQCM_SETMAX, 0, hi);
}

}  // namespace

INT_PTR CALLBACK mtcInputPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Record* rec = nullptr;
    if (msg == WM_INITDIALOG) {
        rec = reinterpret_cast<Record*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        // Later messages find the record through DWLP_USER; one that arrives before WM_INITDIALOG
        // finds zero there and gets FALSE.
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)rec);
        rec->window = dlg;
        copySettings(rec->transport, rec->copy);
        attach(dlg, kPlaySpin, kPlayEdit, 16, 1000);
        attach(dlg, kSlackSpin, kSlackEdit, 16, 1000);
        attach(dlg, kDelaySpin, kDelayEdit, 40, 32767);
        refresh(dlg, rec);
        return TRUE;
    }
    rec = reinterpret_cast<Record*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (!rec)
        return FALSE;
    MtcInputSettings& s = rec->copy.s;
    switch (msg) {
    case WM_COMMAND:
        // Edit notifications end here, so typing alone marks nothing as changed.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        if (LOWORD(wParam) == kTrigger) {
            s.chaseOn = IsDlgButtonChecked(dlg, kTrigger) != BST_CHECKED;
        } else if (LOWORD(wParam) == kFreewheel) {
            s.freewheel = IsDlgButtonChecked(dlg, kFreewheel) == BST_CHECKED;
            refreshTimes(dlg, rec);
        } else {
            return FALSE;
        }
        rec->copy.changed = true;
        pageChanged(dlg);
        return TRUE;
    case WM_VSCROLL: {
        const int id = GetDlgCtrlID((HWND)lParam);
        if (id != kPlaySpin && id != kSlackSpin && id != kDelaySpin)
            return FALSE;
        if (scrolled(dlg, rec, id, LOWORD(wParam)))
            pageChanged(dlg);
        return TRUE;
    }
    case WM_NOTIFY:
        return answerSyncPageNotify(dlg, reinterpret_cast<const NMHDR*>(lParam), [&] {
            if (s.device) {
                // Typed text counts: each group takes its edit's text first.
                if (s.freewheel) {
                    scrolled(dlg, rec, kPlaySpin, 9);
                    scrolled(dlg, rec, kSlackSpin, 9);
                }
                scrolled(dlg, rec, kDelaySpin, 9);
            }
            // Clearing the flag keeps a second Apply without edits from sending the same settings
            // again.
            if (rec->copy.changed) {
                if (rec->copy.present)
                    rec->transport->setSyncSettings(s);
                rec->copy.changed = false;
            }
        }, true);
    case WM_HELP:
        syncPageHelp(rec->transport, reinterpret_cast<const HELPINFO*>(lParam), kHelpTable);
        return TRUE;
    case WM_DESTROY:
        releaseDevice(s);
        rec->copy.present = false;
        rec->window = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace talunk::engine
