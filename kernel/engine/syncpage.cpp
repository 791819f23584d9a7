// syncpage.cpp - the Sync page: the devices and frame rates of the chase
// reader, the time code generator and the MIDI clock generator.  While the
// page is open the generators stay switched off; closing it switches on
// again what ran before, with the settings applied meanwhile.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include "talunk.h"
#include "transportobject.h"
#include "syncpagerecords.h"
#include "../runtime/kernelstate.h"

namespace talunk::engine {

namespace {

constexpr int kInputDevice = 1167, kInputRate = 1094, kInputRateLabel = 1165;
constexpr int kMtcDevice = 1106, kMtcRate = 1095, kMtcRateLabel = 1166;
constexpr int kClockDevice = 1108, kAdvanced = 1168, kDefaultAll = 1179;
// Means that no rate is chosen: the item value in the MTC rate list without a device, and
// chosenRate's answer without a selection.
constexpr DWORD kNoRate = 7;

const DWORD kHelpTable[] = {1171, 110, 1106, 111, 1166, 112, 1095, 112, 1173, 110, 1108, 115, 1169, 110,
                            1167, 117, 1165, 118, 1094, 118, 1168, 6, 1179, 7, 0, 0};

// The frame rates in list order: their string and their code.
const struct {
    UINT text;
    DWORD code;
} kRates[] = {{12, YQSMPTE_2997}, {10, YQSMPTE_30}, {11, YQSMPTE_30DROP}, {13, YQSMPTE_25}, {14, YQSMPTE_24}};

const char* text(UINT id)
{
    return YqGetString(kernelState().language, id);
}

// Refills a rate list and selects the entry whose code is rate. Without a device the list and its
// label are disabled; only the output's list then gets an entry, the input's stays empty.
void fillRates(HWND dlg, int list, int label, bool device, DWORD rate, bool output)
{
    SendDlgItemMessageA(dlg, list, CB_RESETCONTENT, 0, 0);
    EnableWindow(GetDlgItem(dlg, list), device);
    EnableWindow(GetDlgItem(dlg, label), device);
    if (!device) {
        if (output)
            addItem(dlg, list, text(20), kNoRate);
        return;
    }
    // A rate that matches no entry shows the entry at index 0, but the setting is not changed by
    // that.
    LRESULT select = 0;
    for (const auto& r : kRates) {
        LRESULT at = addItem(dlg, list, text(r.text), r.code);
        if (r.code == rate && at >= 0)
            select = at;
    }
    SendDlgItemMessageA(dlg, list, CB_SETCURSEL, (WPARAM)select, 0);
}

void fillInputRates(HWND dlg, SyncPageRecord* rec)
{
    fillRates(dlg, kInputRate, kInputRateLabel, rec->in.s.device != nullptr, rec->in.s.rateCode, false);
}

void fillMtcRates(HWND dlg, SyncPageRecord* rec)
{
    fillRates(dlg, kMtcRate, kMtcRateLabel, rec->out.s.device != nullptr, rec->out.s.rateCode, true);
}

// Fills a device list from the transport's MIDI devices of its kind.
void fillDevices(HWND dlg, SyncPageRecord* rec, int id)
{
    IUnknown* chosen = nullptr;
    if (id == kInputDevice)
        chosen = rec->in.s.device;
    else if (id == kMtcDevice)
        chosen = rec->out.s.device;
    else
        chosen = rec->clock.s.device;
    // A selection already in the list counts before the settings, even if it is the entry without
    // a device. Callers that want the settings shown must empty the list first, as init,
    // defaultAll and advanced do.
    LRESULT current = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    IUnknown* toSelect = current >= 0 ? itemDevice(dlg, id, current) : chosen;
    if (toSelect)
        toSelect->AddRef();  // kept across the release of the items
    releaseItems(dlg, id);
    // The entry for no device has item data 0 and is selected first; a match found below replaces
    // that selection.
    LRESULT none = addItem(dlg, id, text(20), 0);
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, (WPARAM)none, 0);
    // Each output device serves one generator: the other's choice is left out.
    IUnknown* taken = id == kMtcDevice ? rec->clock.s.device : id == kClockDevice ? rec->out.s.device : nullptr;
    // The callback owns one reference to each device it gets. It either goes into the list as item
    // data, to be given back by releaseItems, or is released here, as for skipped devices and a
    // failed insertion.
    rec->transport->eachMidiDevice(id == kInputDevice, [&](IUnknown* device, LONG number, const WCHAR* name) {
        if (number == -1 || (taken && sameObject(device, taken))) {
            device->Release();
            return;
        }
        char ansi[32] = {};
        // One byte less than the buffer, which is zeroed, so the name keeps its terminator.
        WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi - 1, nullptr, nullptr);
        LRESULT at = addItem(dlg, id, ansi, (LPARAM)device);
        if (at < 0) {
            device->Release();
            return;
        }
        if (toSelect && sameObject(device, toSelect))
            SendDlgItemMessageA(dlg, id, CB_SETCURSEL, (WPARAM)at, 0);
    });
    if (toSelect)
        toSelect->Release();
    // The rate lists depend on whether their device is set, so they follow the device list. The
    // MIDI clock has no rate.
    if (id == kInputDevice)
        fillInputRates(dlg, rec);
    else if (id == kMtcDevice)
        fillMtcRates(dlg, rec);
}

void updateAdvanced(HWND dlg, SyncPageRecord* rec)
{
    // With no device the flags that advanced() passes would be 0, leaving the sheet nothing to
    // show.
    EnableWindow(GetDlgItem(dlg, kAdvanced), rec->in.s.device || rec->out.s.device || rec->clock.s.device);
}

void fillAll(HWND dlg, SyncPageRecord* rec)
{
    // Each output list leaves out the other's device as recorded in rec, not as selected on
    // screen, so the order of these calls does not matter.
    fillDevices(dlg, rec, kInputDevice);
    fillDevices(dlg, rec, kMtcDevice);
    fillDevices(dlg, rec, kClockDevice);
    updateAdvanced(dlg, rec);
}

void copyAll(SyncPageRecord* rec)
{
    copySettings(rec->transport, rec->in);
    copySettings(rec->transport, rec->out);
    copySettings(rec->transport, rec->clock);
}

void init(HWND dlg, SyncPageRecord* rec)
{
    Transport* t = rec->transport;
    DWORD state = 0;
    // Read once, before anything is switched off, so each wasOn below reflects the state at
    // opening.
    t->GetState(&state);
    // The settings are copied before the reader is switched off. Where copying fails, the reader
    // is neither stopped nor marked for restarting.
    if (copySettings(t, rec->in)) {
        rec->in.wasOn = (state & YQTS_CHASEBITS) != 0;
        if (rec->in.wasOn)
            t->EnableChase(FALSE, 1);
    }
    if (copySettings(t, rec->out)) {
        // Armed counts as on too, so a generator that was only waiting is also armed again on
        // closing.
        rec->out.wasOn = (state & (YQTS_MTCARMED | YQTS_MTCRUNNING)) != 0;
        if (rec->out.wasOn)
            t->EnableSyncOutput(FALSE, 1);
    }
    if (copySettings(t, rec->clock)) {
        rec->clock.wasOn = (state & (YQTS_CLOCKARMED | YQTS_CLOCKRUNNING)) != 0;
        if (rec->clock.wasOn)
            t->EnableSyncOutput(FALSE, 2);
    }
    // The lists start from the settings, not from an earlier selection.
    releaseItems(dlg, kInputDevice);
    releaseItems(dlg, kMtcDevice);
    releaseItems(dlg, kClockDevice);
    fillAll(dlg, rec);
}

DWORD chosenRate(HWND dlg, int id)
{
    LRESULT sel = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL is negative without a selection, which gives kNoRate.
    return sel >= 0 ? (DWORD)SendDlgItemMessageA(dlg, id, CB_GETITEMDATA, (WPARAM)sel, 0) : kNoRate;
}

// Each time value carries its own rate code, so all four must change along with rateCode. Only the
// type changes: a pre-roll of one second keeps its seconds field of 1.
void setInputRates(MtcInputSettings& s, DWORD code)
{
    s.rateCode = code;
    s.start.type = code;
    s.preRoll.type = code;
    s.freewheelSmpte.type = code;
    s.jumpSmpte.type = code;
}

void apply(SyncPageRecord* rec)
{
    Transport* t = rec->transport;
    // Only copies that were obtained and edited go to the transport. Clearing the flag makes a
    // second Apply without new edits do nothing.
    if (rec->in.present && rec->in.changed) {
        if (rec->in.s.device) {
            rec->in.s.noInputBuffers = 0;
            // Needed after defaultAll, which resets rateCode and preRoll but not the other types.
            // If start.type was 25 fps and the user then picks a device, start still says 25 until
            // it is set to 30 here.
            setInputRates(rec->in.s, rec->in.s.rateCode);
        }
        t->setSyncSettings(rec->in.s);
        rec->in.changed = false;
    }
    if (rec->out.present && rec->out.changed) {
        t->setSyncSettings(rec->out.s);
        rec->out.changed = false;
    }
    if (rec->clock.present && rec->clock.changed) {
        t->setSyncSettings(rec->clock.s);
        rec->clock.changed = false;
    }
}

// Sets a field to its default; true when it was different.
template <class T> bool putDefault(T& field, T value)
{
    // The comparison decides whether the page counts as changed, so restoring defaults that
    // already hold does not enable Apply.
    if (field == value)
        return false;
    field = value;
    return true;
}

bool clearDevice(IUnknown*& device)
{
    // Gives back the copy's own reference; the transport keeps its device until the change is
    // applied.
    if (!device)
        return false;
    device->Release();
    device = nullptr;
    return true;
}

bool defaultInput(MtcInputSettings& s)
{
    // The results are joined with |=, not ||, so that every field is reset even after a difference
    // has been found. The two functions below rely on the same.
    bool d = clearDevice(s.device);
    d |= putDefault(s.rateCode, (DWORD)YQSMPTE_30);
    _smpteval second{};
    second.type = YQSMPTE_30;
    second.seconds = 1;
    // The pre-roll is a structure, so it is compared and replaced as a whole: one second at 30
    // fps.
    if (memcmp(&s.preRoll, &second, sizeof second) != 0) {
        s.preRoll = second;
        d = true;
    }
    d |= putDefault(s.freewheel, (DWORD)0);
    d |= putDefault(s.freewheelTime, (LONGLONG)10000000);
    d |= putDefault(s.jumpThreshold, (LONGLONG)2000000);
    d |= putDefault(s.chaseOn, (DWORD)0);
    // Holds only while no device is set; apply() puts 0 here once there is one.
    d |= putDefault(s.noInputBuffers, (DWORD)1);
    return d;
}

bool defaultMtcOutput(MtcOutputSettings& s)
{
    bool d = clearDevice(s.device);
    d |= putDefault(s.rateCode, (DWORD)YQSMPTE_30);
    d |= putDefault(s.freeRun, (DWORD)0);
    // Together with the 0 below, this is the middle radio on the MTC Output page, "On start and
    // stop".
    d |= putDefault(s.fullFrame, (DWORD)1);
    d |= putDefault(s.fullFrameOnLocate, (DWORD)0);
    d |= putDefault(s.timerResolution, (DWORD)2);
    return d;
}

bool defaultClock(MidiClockSettings& s)
{
    bool d = clearDevice(s.device);
    d |= putDefault(s.beatsPerMinute, 120.0);
    d |= putDefault(s.baseTempo, (DWORD)500000);
    // Continue, so the start message box on the MIDI Clock page appears clear.
    d |= putDefault(s.startMessage, (DWORD)0xFB);
    // With locatePosition 0 this selects "On start and stop" for the song position.
    d |= putDefault(s.songPosition, (DWORD)0xF2);
    d |= putDefault(s.locatePosition, (DWORD)0);
    d |= putDefault(s.keepRunning, (DWORD)0);
    d |= putDefault(s.freeRunning, (DWORD)0);
    return d;
}

void defaultAll(HWND dlg, SyncPageRecord* rec)
{
    // Collects whether any of the three copies really changed. The new values stay in the copies;
    // the transport gets them at Apply.
    bool any = false;
    if (rec->in.present && defaultInput(rec->in.s))
        any = rec->in.changed = true;
    if (rec->out.present && defaultMtcOutput(rec->out.s))
        any = rec->out.changed = true;
    if (rec->clock.present && defaultClock(rec->clock.s))
        any = rec->clock.changed = true;
    if (any)
        pageChanged(dlg);
    // The lists must be emptied before filling, or fillDevices would select the old devices again
    // although the settings no longer have them.
    releaseItems(dlg, kInputDevice);
    releaseItems(dlg, kMtcDevice);
    releaseItems(dlg, kClockDevice);
    fillAll(dlg, rec);
}

void advanced(HWND dlg, SyncPageRecord* rec)
{
    // Pending edits go to the transport first, because the advanced pages take their copies from
    // it. SendMessage returns only when the sheet has handled the request.
    SendMessageA(GetParent(dlg), PSM_APPLY, 0, 0);
    // One bit for each device that is set: input and MIDI clock without MTC output give 1 | 8 = 9.
    DWORD flags = (rec->in.s.device ? 1 : 0) | (rec->out.s.device ? 2 : 0) | (rec->clock.s.device ? 8 : 0);
    if (!rec->transport->ShowSyncSheet(dlg, flags))
        return;
    releaseItems(dlg, kInputDevice);
    releaseItems(dlg, kMtcDevice);
    releaseItems(dlg, kClockDevice);
    // The advanced sheet may have changed the transport's settings, so the copies are taken anew;
    // keeping the old ones would let the next Apply overwrite its changes.
    copyAll(rec);
    fillAll(dlg, rec);
}

// Switches on again what ran when the page opened.
void restore(HWND dlg, SyncPageRecord* rec)
{
    // Works with the settings the transport holds now, so edits that were never applied have no
    // effect on what is restarted.
    Transport* t = rec->transport;
    HWND owner = GetParent(dlg);
    // Only S_OK passes, so a device removed while the page was open is skipped without a message.
    // A failed start is reported, and the remaining ones are still tried.
    if (rec->in.wasOn && t->CanChase(1) == S_OK) {
        HRESULT hr = t->EnableChase(TRUE, 1);
        if (FAILED(hr))
            YqErrorHandler_MsgBox(owner, MB_ICONEXCLAMATION, YQERR_CTX_TIMECODEIN, hr, nullptr, FALSE);
    }
    if (rec->out.wasOn && t->CanGenerateSync(1) == S_OK) {
        HRESULT hr = t->EnableSyncOutput(TRUE, 1);
        if (FAILED(hr))
            YqErrorHandler_MsgBox(owner, MB_ICONEXCLAMATION, YQERR_CTX_MTCOUT, hr, nullptr, FALSE);
    }
    if (rec->clock.wasOn && t->CanGenerateSync(2) == S_OK) {
        HRESULT hr = t->EnableSyncOutput(TRUE, 2);
        if (FAILED(hr))
            YqErrorHandler_MsgBox(owner, MB_ICONEXCLAMATION, YQERR_CTX_MIDICLOCK, hr, nullptr, FALSE);
    }
    // Cleared so that a second call starts nothing again.
    rec->in.wasOn = rec->out.wasOn = rec->clock.wasOn = false;
}

void onSelection(HWND dlg, SyncPageRecord* rec, int id)
{
    switch (id) {
    case kInputDevice:
        if (!rec->in.present)
            return;
        // Must come before takeChosen, which replaces the device. Changing from one device to
        // another leaves chaseOn as the user had it.
        if (!rec->in.s.device)
            rec->in.s.chaseOn = 1;  // the first device chosen chases
        takeChosen(dlg, id, rec->in.s.device);
        rec->in.changed = true;
        fillInputRates(dlg, rec);
        updateAdvanced(dlg, rec);
        break;
    case kInputRate:
        if (!rec->in.present)
            return;
        setInputRates(rec->in.s, chosenRate(dlg, id));
        rec->in.changed = true;
        break;
    case kMtcDevice:
        if (!rec->out.present)
            return;
        takeChosen(dlg, id, rec->out.s.device);
        rec->out.changed = true;
        fillMtcRates(dlg, rec);
        // The other output list must drop the device just chosen and offer the one given up. Its
        // refill sends no CBN_SELCHANGE, so the two lists do not trigger each other.
        fillDevices(dlg, rec, kClockDevice);
        updateAdvanced(dlg, rec);
        break;
    case kMtcRate:
        if (!rec->out.present)
            return;
        rec->out.s.rateCode = chosenRate(dlg, id);
        // The generator's start time must carry the same rate code as the generator.
        rec->out.s.start.type = rec->out.s.rateCode;
        rec->out.changed = true;
        break;
    case kClockDevice:
        if (!rec->clock.present)
            return;
        takeChosen(dlg, id, rec->clock.s.device);
        rec->clock.changed = true;
        fillDevices(dlg, rec, kMtcDevice);
        updateAdvanced(dlg, rec);
        break;
    default:
        // Selections in other lists do not mark the page as changed.
        return;
    }
    pageChanged(dlg);
}

}  // namespace

INT_PTR CALLBACK syncPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the record, hence the tests in the cases below.
    auto* rec = reinterpret_cast<SyncPageRecord*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        rec = reinterpret_cast<SyncPageRecord*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)rec);
        rec->window = dlg;
        init(dlg, rec);
        return TRUE;
    case WM_COMMAND:
        if (!rec)
            return FALSE;
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            onSelection(dlg, rec, LOWORD(wParam));
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kDefaultAll) {
            defaultAll(dlg, rec);
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kAdvanced) {
            advanced(dlg, rec);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        if (!rec)
            return FALSE;
        return answerSyncPageNotify(dlg, reinterpret_cast<const NMHDR*>(lParam), [rec] { apply(rec); }, false);
    }
    case WM_HELP:
        if (rec)
            syncPageHelp(rec->transport, reinterpret_cast<const HELPINFO*>(lParam), kHelpTable);
        return TRUE;
    case WM_DESTROY:
        if (!rec)
            return FALSE;
        // The generators restart while the page's window and its parent still exist, since the
        // parent owns any error message.
        restore(dlg, rec);
        // WM_DESTROY arrives before the child windows are destroyed, so the lists can still be
        // read to release the devices in their items.
        releaseItems(dlg, kInputDevice);
        releaseItems(dlg, kMtcDevice);
        releaseItems(dlg, kClockDevice);
        // The copies hold references of their own, apart from those in the lists.
        releaseDevice(rec->in.s);
        releaseDevice(rec->out.s);
        releaseDevice(rec->clock.s);
        rec->window = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace talunk::engine
