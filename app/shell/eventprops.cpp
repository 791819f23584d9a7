// eventprops.cpp - the Event Properties dialog: the active take's name, the
// pitch shift (the event's play rate), the switches and the normalise gain
// of one event, applied on OK as one undoable action.  UI thread.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "talunk.h"
#include "eventprops.h"
#include "talun/mainframe.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "spinfield.h"
#include "frameimpl.h"

namespace {

// The results of EventProps_RunDialog. Both have the high bit set, so FAILED() holds for them;
// shell::openEventProperties turns kCancelled into 1 before returning, while kNoDialog passes
// through unchanged.
constexpr HRESULT kCancelled = (HRESULT)0x8004E00C;
constexpr HRESULT kNoDialog = (HRESULT)0x8004E00F;
constexpr LONG kUndoEventProperties = 97;
constexpr LONG kUndoWhatEvent = 2;
constexpr UINT kStringNoTake = 20732, kStringUnknown = 20733, kStringRegion = 20734;

// Set only while EventProps_RunDialog is inside its modal loop. It keeps the dialog single: a
// second request ends the running dialog instead of opening another one.
HWND g_running = nullptr;  // the open Event Properties dialog

// Rounds half away from zero, as the dialogs' numbers do.
LONG roundAway(double v) { return (LONG)(v < 0 ? v - 0.5 : v + 0.5); }

// Ties an EVP_ switch of the working record to the event's state bit and to its check box. The
// bits are separate sets, so they must be translated through this table and never copied across.
struct SwitchBit {
    DWORD switchBit, stateBit;
    int control;
};
// Four loops walk this table: filling the record, setting the check boxes, reading them back and
// applying. A new row takes part in all of them; only applyToEvent treats Normalize apart.
const SwitchBit kSwitches[] = {
    {EVP_MUTE, YQES_MUTED, IDC_EVP_MUTE},
    {EVP_LOCK, YQES_LOCKED, IDC_EVP_LOCK},
    {EVP_LOOP, YQES_LOOP, IDC_EVP_LOOP},
    {EVP_NORMALIZE, YQES_NORMALIZE, IDC_EVP_NORMALIZE},
};

// Null until WM_INITDIALOG has stored the record, because window messages can arrive before it.
// That is why the message branches test the pointer.
tEVENTPROPS* propsOf(HWND dialog) { return reinterpret_cast<tEVENTPROPS*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The gain text, its label and the recalculate button are enabled together with the Normalize
// switch in the record, so the switch must be updated before this is called.
void showGain(HWND dialog, tEVENTPROPS* p)
{
    const int ids[] = {IDC_EVP_GAIN, IDC_EVP_RECALC, IDC_EVP_GAINLABEL};
    YqDlgEnableControls(dialog, ids, 3, (p->switches & EVP_NORMALIZE) != 0);
    SetDlgItemTextA(dialog, IDC_EVP_GAIN, YqGetdBStringFixed(Gain_ToTenthsOfDb(p->normalizeGain), 1, -720, TRUE));
}

// A result of zero or less leaves the earlier gain in place, so the record never takes a gain that
// would silence the event.
void computeGain(tEVENTPROPS* p)
{
    const double gain = Event_GetNormalizeGain(p->event);
    if (gain > 0)
        p->normalizeGain = (float)gain;
}

void showFile(HWND dialog, tEVENTPROPS* p)
{
    HWND label = GetDlgItem(dialog, IDC_EVP_FILENAME);
    if (!label || !p->filePath)
        return;
    // Text_CompactPath shortens its buffer in place, and filePath points into the media's own
    // record, so the work is done on a copy.
    char text[MAX_PATH];
    lstrcpynA(text, p->filePath, sizeof(text));
    RECT r;
    GetClientRect(label, &r);
    HDC dc = GetDC(label);
    // The path is measured in the label's own font; with the DC's default font the shortened text
    // could come out too wide or needlessly short.
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(label, WM_GETFONT, 0, 0));
    Text_CompactPath(dc, text, sizeof(text), r.right - r.left);
    // The DC must get its former font back before it is released, since the selected one belongs
    // to the label.
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    SetWindowTextA(label, text);
}

void initDialog(HWND dialog, tEVENTPROPS* p)
{
    p->window = dialog;
    YqSetEditCtrlFont(GetDlgItem(dialog, IDC_EVP_TAKENAME), nullptr);
    YqWndCenter(dialog, MainFrame_GetWindow(), nullptr, YQWC_PARENT | YQWC_UPPERTHIRD);
    shell::attach(dialog, IDC_EVP_SEMISPIN, IDC_EVP_SEMITONES, -24, 24);
    shell::attach(dialog, IDC_EVP_CENTSPIN, IDC_EVP_CENTS, -100, 100);
    SendDlgItemMessageA(dialog, IDC_EVP_SEMISPIN, YQCM_SETPOS, 0, p->semitones);
    SendDlgItemMessageA(dialog, IDC_EVP_CENTSPIN, YQCM_SETPOS, 0, p->cents);
    shell::show(dialog, IDC_EVP_SEMITONES, p->semitones);
    shell::show(dialog, IDC_EVP_CENTS, p->cents);
    if (p->hasTake) {
        // EM_LIMITTEXT counts characters without the terminator, so 259 may be typed into the
        // 260-byte name.
        SendDlgItemMessageA(dialog, IDC_EVP_TAKENAME, EM_LIMITTEXT, sizeof(p->takeName) - 1, 0);
        SetDlgItemTextA(dialog, IDC_EVP_TAKENAME, p->takeName);
    } else {
        // The text shown here is only a placeholder. hasTake stays 0, so neither readBack nor
        // applyToEvent treats it as a name.
        SetDlgItemTextA(dialog, IDC_EVP_TAKENAME, YqGetString(App_GetLanguage(), kStringNoTake));
        EnableWindow(GetDlgItem(dialog, IDC_EVP_TAKENAME), FALSE);
    }
    showFile(dialog, p);
    char attributes[256] = "";
    // Without an audio format the field stays blank; only a format that cannot be described gets
    // the substitute string.
    if (p->format && FAILED(YqAudio_GetAttribsText(p->format, attributes, sizeof(attributes))))
        lstrcpynA(attributes, YqGetString(App_GetLanguage(), kStringUnknown), sizeof(attributes));
    SetDlgItemTextA(dialog, IDC_EVP_ATTRIBUTES, attributes);
    for (const SwitchBit& s : kSwitches)
        CheckDlgButton(dialog, s.control, (p->switches & s.switchBit) ? BST_CHECKED : BST_UNCHECKED);
    showGain(dialog, p);
}

// OK and Cancel both read the controls back; unreadable numbers keep theirs.
void readBack(HWND dialog, tEVENTPROPS* p)
{
    if (p->hasTake)
        GetDlgItemTextA(dialog, IDC_EVP_TAKENAME, p->takeName, sizeof(p->takeName));
    p->semitones = shell::read(dialog, IDC_EVP_SEMITONES, p->semitones, -24, 24);
    p->cents = shell::read(dialog, IDC_EVP_CENTS, p->cents, -100, 100);
    for (const SwitchBit& s : kSwitches)
        p->switches = (p->switches & ~s.switchBit) |
                      (IsDlgButtonChecked(dialog, s.control) == BST_CHECKED ? s.switchBit : 0);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // While WM_INITDIALOG is handled the record is still in lParam; later messages find it through
    // DWLP_USER.
    tEVENTPROPS* p = message == WM_INITDIALOG ? reinterpret_cast<tEVENTPROPS*>(lParam) : propsOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        initDialog(dialog, p);
        return TRUE;
    case WM_ACTIVATE:
        ModalLoop_SetModelessDialog(LOWORD(wParam) != WA_INACTIVE ? dialog : nullptr);
        return FALSE;
    case WM_VSCROLL:
        if (!p)
            return FALSE;
        // Both spin controls send the same message, so lParam, the control's handle, decides which
        // number moves.
        if ((HWND)lParam == GetDlgItem(dialog, IDC_EVP_SEMISPIN))
            p->semitones = shell::scroll(dialog, IDC_EVP_SEMISPIN, IDC_EVP_SEMITONES, wParam, p->semitones, -24, 24);
        else if ((HWND)lParam == GetDlgItem(dialog, IDC_EVP_CENTSPIN))
            p->cents = shell::scroll(dialog, IDC_EVP_CENTSPIN, IDC_EVP_CENTS, wParam, p->cents, -100, 100);
        else
            return FALSE;
        return TRUE;
    case WM_COMMAND:
        if (!p)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // The controls are read before the dialog is ended, while they still exist. After
            // Cancel the values reach the record too, but the event is untouched because
            // openEventProperties applies them only on S_OK.
            readBack(dialog, p);
            ModalLoop_EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case IDC_EVP_NORMALIZE:
            if (HIWORD(wParam) == BN_CLICKED) {
                const bool on = IsDlgButtonChecked(dialog, IDC_EVP_NORMALIZE) == BST_CHECKED;
                p->switches = (p->switches & ~EVP_NORMALIZE) | (on ? EVP_NORMALIZE : 0);
                // Switching Normalize on computes a gain only while it is still 1.0, the mark for
                // "not computed". A gain the event already had is kept; the recalculate button
                // replaces it regardless.
                if (on && p->normalizeGain == 1.0f)
                    computeGain(p);
                showGain(dialog, p);
            }
            return TRUE;
        case IDC_EVP_RECALC:
            if (HIWORD(wParam) == BN_CLICKED) {
                computeGain(p);
                showGain(dialog, p);
            }
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (p)
            p->window = nullptr;
        return FALSE;
    }
    return FALSE;
}

// The format and file path are borrowed from the active take, not copied, so the record is usable
// only while that take and its media live.
void fillFromEvent(tEVENTPROPS* p, YQTRACKEVENT* event)
{
    memset(p, 0, sizeof(*p));
    p->event = event;
    if (YQREGION* take = event->pActiveTake) {
        if (YQMEDIASTREAM* stream = Take_GetStream(take, YQMT_AUDIO))
            if (stream->eType == YQMT_AUDIO)
                p->format = stream->Audio.Format.pwfx;
        if (take->pszName && take->pszName[0])
            lstrcpynA(p->takeName, take->pszName, 260);
        else
            // A take without a name is called after its place among the
            // event's takes (a number that fits the text's eight digits).
            YqPrintF(p->takeName, YqGetString(App_GetLanguage(), kStringRegion),
                     (DWORD)Event_GetActiveTakeIndex(event));
        if (take->pMedia && take->pMedia->szFilePath[0])
            p->filePath = take->pMedia->szFilePath;
        p->hasTake = 1;
    }
    EventProps_PitchOfRate(event->dRate, &p->semitones, &p->cents);
    for (const SwitchBit& s : kSwitches)
        if (event->fdwState & s.stateBit)
            p->switches |= s.switchBit;
    // Starts from the event's own gain, so applyToEvent can tell by comparison whether it was
    // changed.
    p->normalizeGain = event->Fade.flNormalizeGain;
}

// Steps 6 and 7 of OK: the switches, the gain, the name and the rate.
void applyToEvent(const tEVENTPROPS* p, YQTRACKEVENT* event)
{
    for (const SwitchBit& s : kSwitches) {
        // Normalize is left to Event_SetGain below, which takes the switch and the gain together.
        if (s.switchBit == EVP_NORMALIZE)
            continue;
        const DWORD want = (p->switches & s.switchBit) ? s.stateBit : 0;
        if ((event->fdwState & s.stateBit) != want)
            Event_SetStateBits(event, want, s.stateBit);
    }
    const bool normalize = (p->switches & EVP_NORMALIZE) != 0;
    const bool wasNormalized = (event->fdwState & YQES_NORMALIZE) != 0;
    // A gain that differs matters only while Normalize ends up on; with the switch off before and
    // after, nothing is written.
    if (normalize != wasNormalized || (normalize && p->normalizeGain != event->Fade.flNormalizeGain))
        Event_SetGain(event, normalize, p->normalizeGain);
    YQREGION* take = event->pActiveTake;
    if (p->hasTake && take && strcmp(p->takeName, take->pszName ? take->pszName : "") != 0)
        Take_SetName(take, p->takeName);
    LONG semitones = 0, cents = 0;
    EventProps_PitchOfRate(event->dRate, &semitones, &cents);
    // Compared in whole cents, so an untouched pitch leaves the exact rate alone. A rate of 1.5
    // shows as 7 semitones and 2 cents, which converts back to about 1.50004; without this test
    // every OK would shift it slightly.
    if (semitones == p->semitones && cents == p->cents)
        return;
    // Taken before the rate is set, because the offset and length below are scaled by old rate
    // over new. Going from 1 to 2 turns a length of 10 s into 5 s and an offset of 4 s into 2 s.
    const double oldRate = event->dRate;
    Event_SetPlayRate(event, EventProps_RateOfPitch(p->semitones, p->cents));
    // The offset and length follow the rate the event took, which is
    // limited to 0.25 .. 4.
    const double newRate = event->dRate;
    if (take) {
        NANOTIME offset = (NANOTIME)llround((double)take->ntStrmStart * oldRate / newRate);
        Event_SetTakeOffset(event, &offset, nullptr);
    }
    NANOTIME length = (NANOTIME)llround((double)event->ntLength * oldRate / newRate);
    // Rounding can bring a very short event to 0, so the length is held at one unit or more.
    if (length < 1)
        length = 1;
    Event_SetPositionAndLength(event, nullptr, &length, YQ_TAKE_MOVESTART | YQ_TAKE_SETLENGTH, nullptr);
}

YQPROJECT* projectOf(YQTRACKEVENT* event) { return event->pTrack ? event->pTrack->pProject : nullptr; }

}  // namespace

// Rounding to whole cents before the semitones are split off avoids results such as 0 semitones
// and 100 cents: a shift of 99.6 cents gives 1 and 0. Both parts share a sign: a rate of 0.75 is
// about -498 cents, giving -4 and -98. A rate of zero or less counts as no shift.
void EventProps_PitchOfRate(double rate, LONG* semitones, LONG* cents)
{
    const double t = rate > 0 ? 12.0 * log2(rate) : 0.0;
    const LONG s = roundAway(100.0 * t) / 100;
    *semitones = s;
    *cents = roundAway(100.0 * (t - s));
}

// For example, 12 semitones give 2 and -24 give 0.25. The two fields together can reach 25
// semitones, a rate of about 4.24, which is beyond what an event takes.
double EventProps_RateOfPitch(LONG semitones, LONG cents) { return pow(2.0, (semitones + 0.01 * cents) / 12.0); }

LONG Gain_ToTenthsOfDb(double gain)
{
    if (gain == 1.0)
        return 0;
    if (gain <= 0.0)
        return -720;
    // A gain of 0.5 gives about -60.2, moved to -60.3 and cut to -60, shown as -6.0 dB. The 0.1
    // keeps a value just short of a whole tenth from being cut to the one below.
    double t = 200.0 * log10(gain);
    t += t < 0 ? -0.1 : 0.1;
    return (LONG)t;
}

HRESULT EventProps_RunDialog(HWND owner, tEVENTPROPS* props)
{
    if (g_running) {
        ModalLoop_EndDialog(g_running, IDCANCEL);
        return kCancelled;
    }
    HWND focus = GetFocus();
    HWND dialog = YqCreateDialogParam(App_GetLanguage(), MAKEINTRESOURCEA(IDD_EVENTPROPS), owner, dialogProc,
                                      (LPARAM)props);
    if (!dialog)
        return kNoDialog;
    g_running = dialog;
    ShowWindow(dialog, SW_SHOW);
    const int result = ModalLoop_RunPopup(dialog, FALSE, FALSE, nullptr, nullptr, focus);
    // The loop refuses to run inside another popup: nothing stays open.
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    // Cleared only after the window is gone; left set, it would make the next request end a dead
    // dialog instead of opening one.
    g_running = nullptr;
    return result == IDOK ? S_OK : kCancelled;
}

HRESULT shell::openEventProperties(HWND owner, YQTRACKEVENT* event)
{
    if (!event)
        return E_UNEXPECTED;
    // Tested before any undo action begins, so a nested request from inside the modal loop does
    // not open a second action within the first.
    if (g_running) {
        // Asked again while open: the open one ends as cancelled.
        ::ModalLoop_EndDialog(g_running, IDCANCEL);
        return 1;
    }
    tEVENTPROPS props;
    fillFromEvent(&props, event);
    YQPROJECT* doc = projectOf(event);
    if (doc) {
        // The event is saved before the dialog runs, so the undo record holds its state from
        // before any change. The action is ended below whatever the result, which keeps begin and
        // end paired.
        Undo_BeginEventAction(doc, kUndoEventProperties);
        Undo_SaveEvent(doc, event, kUndoWhatEvent);
    }
    HRESULT hr = EventProps_RunDialog(owner, &props);
    if (hr == kCancelled)
        hr = 1;
    if (hr == S_OK) {
        if (doc)
            Undo_MarkEventActionChanged(doc);
        applyToEvent(&props, event);
    }
    if (doc)
        Undo_EndEventAction(doc, 0, 0);
    return hr;
}
