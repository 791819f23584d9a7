// clocksourcepage.cpp - the Clock Source page: the audio device whose
// clock the transport follows (or the internal clock) and four switches of
// the transport's clock-source record (parameter 48), handed to the
// transport on Apply.
#include <windows.h>
#include <commctrl.h>
#include "talunk.h"
#include "transportobject.h"
#include "syncpagerecords.h"
#include "../runtime/kernelstate.h"

namespace talunk::engine {

namespace {

// kInternal carries the same control id as kSwitches[0]: refresh ticks the first switch through
// one name and readSwitches reads it back through the other, so the two must change together.
constexpr int kSource = 1098, kInternal = 1129;
constexpr int kSwitches[4] = {1129, 1122, 1123, 1124};
constexpr DWORD kClockSourceParam = 48;
const DWORD kHelpTable[] = {0, 0};

using Record = ClockSourcePageRecord;

// Every output, then every input of the audio classes, by name.
template <class Enum, class Device> void addDevices(HWND dlg, Enum* e, IUnknown* chosen)
{
    if (!e)
        return;
    Device* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK && d) {
        WCHAR wide[32] = {};
        char name[64] = {};
        d->GetName(wide);
        // The length offered is one byte short of the buffer, so the zeroed array keeps its
        // terminator whatever the conversion writes.
        WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name - 1, nullptr, nullptr);
        const LRESULT at = addItem(dlg, kSource, name, (LPARAM)static_cast<IUnknown*>(d));
        // A device that got no list item has its reference dropped here. Otherwise the reference
        // stays with the item as its data, until releaseItems clears the list.
        if (at < 0)
            d->Release();
        else if (chosen && sameObject(d, chosen))
            SendDlgItemMessageA(dlg, kSource, CB_SETCURSEL, (WPARAM)at, 0);
        d = nullptr;
    }
    e->Release();
}

// The internal clock goes in first with null item data and is selected at once, so it remains the
// choice when there are no audio classes or no listed device matches the record. addDevices moves
// the selection on a match.
void fillSources(HWND dlg, Record* rec)
{
    releaseItems(dlg, kSource);
    const LRESULT internal = addItem(dlg, kSource, YqGetString(kernelState().language, 64), 0);
    SendDlgItemMessageA(dlg, kSource, CB_SETCURSEL, (WPARAM)internal, 0);
    IAudioClasses* audio = rec->transport->audioClasses();
    if (!audio)
        return;
    IEnumAudioOutputDevices* outs = nullptr;
    IEnumAudioInputDevices* ins = nullptr;
    if (SUCCEEDED(audio->EnumOutputs(&outs)))
        addDevices<IEnumAudioOutputDevices, IAudioOutputDevice>(dlg, outs, rec->source.device);
    if (SUCCEEDED(audio->EnumInputs(&ins)))
        addDevices<IEnumAudioInputDevices, IAudioInputDevice>(dlg, ins, rec->source.device);
}

// Switches 1 to 3 apply with a device chosen and switch 0 off; otherwise they show unticked and
// disabled. The record is not changed here, but the next readSwitches takes the boxes as shown:
// with switches 0 and 1 both on, box 1 is cleared here and switches[1] turns false at the next
// read.
void refresh(HWND dlg, Record* rec)
{
    const ClockSource& s = rec->source;
    CheckDlgButton(dlg, kInternal, s.switches[0] ? BST_CHECKED : BST_UNCHECKED);
    const bool others = s.device && !s.switches[0];
    for (int i = 1; i < 4; ++i) {
        EnableWindow(GetDlgItem(dlg, kSwitches[i]), others);
        CheckDlgButton(dlg, kSwitches[i], others && s.switches[i] ? BST_CHECKED : BST_UNCHECKED);
    }
}

void readSwitches(HWND dlg, Record* rec)
{
    for (int i = 0; i < 4; ++i)
        rec->source.switches[i] = IsDlgButtonChecked(dlg, kSwitches[i]) == BST_CHECKED;
}

void changed(HWND dlg, Record* rec)
{
    rec->changed = true;
    pageChanged(dlg);
    refresh(dlg, rec);
}

void init(HWND dlg, Record* rec)
{
    // The transport's record when it gives one; otherwise the page keeps
    // what was chosen before.
    ClockSource fresh{};
    if (rec->transport->GetParam(kClockSourceParam, &fresh) == S_OK) {
        // The old device reference has to go before the assignment, which overwrites the pointer
        // to it.
        releaseDevice(rec->source);
        rec->source = fresh;
    }
    rec->changed = false;
    fillSources(dlg, rec);
    refresh(dlg, rec);
}

}  // namespace

INT_PTR CALLBACK clockSourcePageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* rec = reinterpret_cast<Record*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (msg == WM_INITDIALOG) {
        rec = reinterpret_cast<Record*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)rec);
        rec->window = dlg;
        init(dlg, rec);
        return TRUE;
    }
    // The record pointer is stored at WM_INITDIALOG; messages that reach the dialog earlier find
    // null here and get the default handling.
    if (!rec)
        return FALSE;
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == kSource && code == CBN_SELCHANGE) {
            takeChosen(dlg, kSource, rec->source.device);
            changed(dlg, rec);
            return TRUE;
        }
        if (code == BN_CLICKED && (id == kSwitches[0] || id == kSwitches[1] || id == kSwitches[2] ||
                                   id == kSwitches[3])) {
            readSwitches(dlg, rec);
            changed(dlg, rec);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY:
        return answerSyncPageNotify(dlg, reinterpret_cast<const NMHDR*>(lParam), [&] {
            if (rec->changed) {
                // The boxes are read again so that the record handed over matches what refresh
                // left on screen. Without a change the transport is not called at all.
                readSwitches(dlg, rec);
                rec->transport->SetParam(kClockSourceParam, &rec->source);
                rec->changed = false;
            }
        }, true);
    case WM_HELP:
        syncPageHelp(rec->transport, reinterpret_cast<const HELPINFO*>(lParam), kHelpTable);
        return TRUE;
    case WM_DESTROY:
        // The list items are released while the combo box still exists. The record outlives the
        // dialog, so its window handle is cleared as well.
        releaseItems(dlg, kSource);
        rec->window = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace talunk::engine
