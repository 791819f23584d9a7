// syncgeneratorpages.cpp - the MTC Output and MIDI Clock Output pages: the
// time code generator's internal timer, its resolution and its full-frame
// messages; the MIDI clock generator's start message, internal timer,
// always-on clock and song position pointers.  Each page takes a fresh copy
// of its generator's settings whenever it becomes active and hands it back
// on Apply.
#include <windows.h>
#include <commctrl.h>
#include "talunk.h"
#include "transportobject.h"
#include "syncpagerecords.h"

namespace talunk::engine {

namespace {

// Both dialogs use this id for their internal timer box.
constexpr int kTimer = 1150;

// Three radios for two switches: "Never" (S 0, C 0), "On start and stop"
// (S 1, C 0), "For all cursor position changes" (S 1, C 1).
void showRadios(HWND dlg, int first, bool enabled, DWORD s, DWORD c)
{
    // All three are cleared first, so no earlier choice stays visible; with the group disabled
    // none is checked.
    for (int i = 0; i < 3; ++i) {
        EnableWindow(GetDlgItem(dlg, first + i), enabled);
        CheckDlgButton(dlg, first + i, BST_UNCHECKED);
    }
    if (!enabled)
        return;
    // The switches count as zero or nonzero, since the clock page passes the status byte 0xF2 as
    // s. The pair s 0, c 1 matches no radio and leaves all three clear.
    if (!s && !c)
        CheckDlgButton(dlg, first, BST_CHECKED);
    else if (s && !c)
        CheckDlgButton(dlg, first + 1, BST_CHECKED);
    else if (s && c)
        CheckDlgButton(dlg, first + 2, BST_CHECKED);
}

// The switches a radio stands for; false for another control.
bool radioSwitches(int id, int first, bool* s, bool* c)
{
    // The three radios must have consecutive ids. With first = 1194, id 1194 gives s and c false,
    // 1195 gives s only, and 1196 gives both. For another id the outputs stay untouched.
    if (id < first || id > first + 2)
        return false;
    *s = id != first;
    *c = id == first + 2;
    return true;
}

void showCheck(HWND dlg, int id, bool enabled, bool checked)
{
    // A disabled box is shown clear whatever the setting is; the setting itself stays in the copy.
    EnableWindow(GetDlgItem(dlg, id), enabled);
    CheckDlgButton(dlg, id, enabled && checked ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dlg, int id)
{
    return IsDlgButtonChecked(dlg, id) == BST_CHECKED;
}

// Finds the page's record. WM_INITDIALOG brings it in the lParam of the PROPSHEETPAGE, and it is
// kept in DWLP_USER for later messages. Messages that arrive before WM_INITDIALOG get null.
template <class Settings> GeneratorPageRecord<Settings>* pageRecord(HWND dlg, UINT msg, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* rec = reinterpret_cast<GeneratorPageRecord<Settings>*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)rec);
        rec->window = dlg;
        return rec;
    }
    return reinterpret_cast<GeneratorPageRecord<Settings>*>(GetWindowLongPtrA(dlg, DWLP_USER));
}

template <class Settings> void markChanged(HWND dlg, GeneratorPageRecord<Settings>* rec)
{
    // applyCopy hands back only copies with this flag, so every edit of the copy has to pass
    // through here.
    rec->copy.changed = true;
    pageChanged(dlg);
}

// Hands a changed copy back and takes a fresh one.
template <class Settings> void applyCopy(GeneratorPageRecord<Settings>* rec)
{
    if (!rec->copy.changed)
        return;
    if (rec->copy.present)
        rec->transport->setSyncSettings(rec->copy.s);
    // Read back from the transport, so the page then shows what the transport holds rather than
    // what was typed.
    copySettings(rec->transport, rec->copy);
}

// ---- MTC Output ------------------------------------------------------------------------------

constexpr int kResolutionLabel = 1151, kResolution = 1152, kFullFrameRadios = 1194;
// Pairs of a control id and its help number, closed by 0, 0. The resolution's label and list share
// one number.
const DWORD kMtcOutputHelp[] = {1150, 151, 1151, 141, 1152, 141, 1194, 142, 1195, 143, 1196, 144, 0, 0};

// Redraws the whole page from the copy. The resolution depends on two things, a device and the
// internal timer, so its label and list are enabled only with both.
void refreshMtcOutput(HWND dlg, GeneratorPageRecord<MtcOutputSettings>* rec)
{
    const MtcOutputSettings& s = rec->copy.s;
    const bool device = s.device != nullptr;
    showCheck(dlg, kTimer, device, s.freeRun != 0);
    const bool timer = device && s.freeRun;
    EnableWindow(GetDlgItem(dlg, kResolutionLabel), timer);
    EnableWindow(GetDlgItem(dlg, kResolution), timer);
    SendDlgItemMessageA(dlg, kResolution, CB_RESETCONTENT, 0, 0);
    if (timer) {
        // A stored resolution that is not in the list, such as 5, shows the entry at index 0; the
        // copy keeps 5 until the user picks another.
        LRESULT select = 0;
        for (DWORD ms : {2u, 4u, 8u, 16u, 32u}) {
            char text[16];
            wsprintfA(text, "%u", ms);
            LRESULT at = SendDlgItemMessageA(dlg, kResolution, CB_ADDSTRING, 0, (LPARAM)text);
            // The milliseconds travel as item data, so mtcOutputCommand reads the number back
            // without parsing the text.
            SendDlgItemMessageA(dlg, kResolution, CB_SETITEMDATA, (WPARAM)at, ms);
            if (ms == s.timerResolution)
                select = at;
        }
        SendDlgItemMessageA(dlg, kResolution, CB_SETCURSEL, (WPARAM)select, 0);
    }
    showRadios(dlg, kFullFrameRadios, device, s.fullFrame, s.fullFrameOnLocate);
}

// Turns a control's notification into a change of the copy, then redraws, because the timer box
// governs the resolution list. Returns false, with nothing marked as changed, for a notification
// it does not handle.
bool mtcOutputCommand(HWND dlg, GeneratorPageRecord<MtcOutputSettings>* rec, int id, int code)
{
    MtcOutputSettings& s = rec->copy.s;
    bool sw = false, cw = false;
    if (id == kTimer && code == BN_CLICKED) {
        s.freeRun = checked(dlg, kTimer);
    } else if (id == kResolution && code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageA(dlg, kResolution, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers CB_ERR, which is negative, when nothing is selected; the old
        // resolution then stays.
        if (sel < 0)
            return false;
        s.timerResolution = (DWORD)SendDlgItemMessageA(dlg, kResolution, CB_GETITEMDATA, (WPARAM)sel, 0);
    } else if (code == BN_CLICKED && radioSwitches(id, kFullFrameRadios, &sw, &cw)) {
        s.fullFrame = sw;
        s.fullFrameOnLocate = cw;
    } else {
        return false;
    }
    markChanged(dlg, rec);
    // Refilling the list from within its own CBN_SELCHANGE does not loop, because CB_SETCURSEL
    // sends no such notification.
    refreshMtcOutput(dlg, rec);
    return true;
}

// ---- MIDI Clock Output -----------------------------------------------------------------------

constexpr int kSendStart = 1125, kAlwaysSend = 1175, kSongPositionRadios = 1197;
// MIDI status bytes: Start, Continue and Song Position Pointer. The settings hold these bytes
// themselves, not flags.
constexpr DWORD kStart = 0xFA, kContinue = 0xFB, kSongPosition = 0xF2;
const DWORD kMidiClockHelp[] = {1125, 150, 1150, 140, 1175, 152, 1197, 153, 1198, 154, 1199, 155, 0, 0};

void refreshMidiClock(HWND dlg, GeneratorPageRecord<MidiClockSettings>* rec)
{
    const MidiClockSettings& s = rec->copy.s;
    const bool device = s.device != nullptr;
    // Any start message other than 0xFA shows the box clear.
    showCheck(dlg, kSendStart, device, s.startMessage == kStart);
    showCheck(dlg, kTimer, device, s.freeRunning != 0);
    showCheck(dlg, kAlwaysSend, device, s.keepRunning != 0);
    showRadios(dlg, kSongPositionRadios, device, s.songPosition, s.locatePosition);
}

bool midiClockCommand(HWND dlg, GeneratorPageRecord<MidiClockSettings>* rec, int id, int code)
{
    // Every control handled here is a button, so one test of the code serves them all.
    if (code != BN_CLICKED)
        return false;
    MidiClockSettings& s = rec->copy.s;
    bool sw = false, cw = false;
    // Clearing the box selects Continue; it does not mean that no message is sent.
    if (id == kSendStart)
        s.startMessage = checked(dlg, kSendStart) ? kStart : kContinue;
    else if (id == kTimer)
        s.freeRunning = checked(dlg, kTimer);
    else if (id == kAlwaysSend)
        s.keepRunning = checked(dlg, kAlwaysSend);
    else if (radioSwitches(id, kSongPositionRadios, &sw, &cw)) {
        // Radio 1197 stores 0 and 0, 1198 stores 0xF2 and 0, 1199 stores 0xF2 and 1.
        s.songPosition = sw ? kSongPosition : 0;
        s.locatePosition = cw;
    } else
        return false;
    markChanged(dlg, rec);
    refreshMidiClock(dlg, rec);
    return true;
}

// ---- The two pages' shared procedure ---------------------------------------------------------

template <class Settings> struct PageKind {
    // What differs between the two pages; generatorPage supplies the rest. Both functions must be
    // given, since they are called without a test for null.
    void (*refresh)(HWND, GeneratorPageRecord<Settings>*);
    bool (*command)(HWND, GeneratorPageRecord<Settings>*, int, int);
    const DWORD* help;
    bool cancelToClose;  // Apply turns the sheet's Cancel into Close
};

template <class Settings>
INT_PTR generatorPage(const PageKind<Settings>& kind, HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    GeneratorPageRecord<Settings>* rec = pageRecord<Settings>(dlg, msg, lParam);
    // No record yet: the message came before WM_INITDIALOG and is left to the default handling.
    if (!rec)
        return FALSE;
    switch (msg) {
    case WM_INITDIALOG:
        copySettings(rec->transport, rec->copy);
        kind.refresh(dlg, rec);
        return TRUE;
    case WM_COMMAND:
        return kind.command(dlg, rec, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
        return answerSyncPageNotify(
            dlg, reinterpret_cast<const NMHDR*>(lParam),
            [&] {
                // The redraw must follow applyCopy, which may have replaced the copy that the
                // controls were filled from.
                applyCopy(rec);
                kind.refresh(dlg, rec);
            },
            kind.cancelToClose,
            [&] {
                // A fresh copy replaces edits not yet applied and brings in what was changed
                // elsewhere since.
                copySettings(rec->transport, rec->copy);
                kind.refresh(dlg, rec);
            });
    case WM_HELP:
        syncPageHelp(rec->transport, reinterpret_cast<const HELPINFO*>(lParam), kind.help);
        return TRUE;
    case WM_DESTROY:
        // The copy holds a device reference, which must go with the window. Clearing present keeps
        // applyCopy from handing the emptied copy to the transport. The record itself is not freed
        // here.
        releaseDevice(rec->copy.s);
        rec->copy.present = false;
        rec->window = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

const PageKind<MtcOutputSettings> kMtcOutputPage{refreshMtcOutput, mtcOutputCommand, kMtcOutputHelp, true};
const PageKind<MidiClockSettings> kMidiClockPage{refreshMidiClock, midiClockCommand, kMidiClockHelp, false};

}  // namespace

// The property sheet needs a plain callback for each page; this one and the next only add their
// page's kind.
INT_PTR CALLBACK mtcOutputPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return generatorPage(kMtcOutputPage, dlg, msg, wParam, lParam);
}

INT_PTR CALLBACK midiClockPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return generatorPage(kMidiClockPage, dlg, msg, wParam, lParam);
}

}  // namespace talunk::engine
