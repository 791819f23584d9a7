// audiodevicespage.cpp - the wave class's "General" page: one line per
// playback and record device, and for the selected one its interpolate
// switch, its position bias (a kernel trackbar, -64 to 64) and, for a
// playback device, its do-not-pre-roll switch.  The page edits copies; the
// sheet's Apply or OK hands them to the devices as parameters 23, 64, 65.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <initializer_list>
#include <type_traits>
#include "audiodevicespage.h"
#include "waveclass.h"
#include "talunk.h"
#include "talunk/controls.h"
#include "talunk/trackbar.h"
#include "enginepages.h"

namespace talunk::engine {

namespace {

// Runs a property page whose list box is its working store: the item data of a line points to a
// heap DeviceEntry that holds a device reference and the edited settings. On WM_INITDIALOG
// pageProc recovers the page object and fill turns the owner's enumerations into lines. refresh
// copies the selected entry into the controls, and control messages write back into that entry and
// mark the page modified. PSN_APPLY carries the entries to the devices. The entries live as long
// as the dialog window, while the AudioDevicesPage object is created and destroyed separately.
constexpr int kList = 1134, kInterpolate = 1099, kBias = 1077, kBiasText = 1176, kNoPreroll = 1163;
constexpr LONG kBiasMin = -64, kBiasMax = 64;
constexpr DWORD kParamInterpolate = 23, kParamNoPreroll = 64, kParamBias = 65;

// Context help: control id, help context; ended by zeros.
const DWORD kHelpTable[] = {kList, 100, kInterpolate, 101, kBiasText, 102, kBias, 102, kNoPreroll, 104, 0, 0};

// One line of the list: a device with the page's copy of its settings.
struct DeviceEntry {
    // Comes from the enumerator's Next and is released by freeEntries, or by addLine when the line
    // cannot be made.
    IUnknown* device;           // one reference
    // Same object as device, typed. addLine sets either this or input, and refresh and apply tell
    // playback from record by which one is set.
    IAudioOutputDevice* output; // the device as a playback device, or null (not counted)
    IAudioInputDevice* input;   // the device as a record device, or null (not counted)
    DWORD interpolate;
    DWORD noPreroll;            // 0 for record devices
    LONG bias;
};

}  // namespace

struct AudioDevicesPage {
    // Set while the dialog exists, null before WM_INITDIALOG and after WM_DESTROY.
    HWND window;
    // Held without taking a reference, so the class object must outlive the page.
    WaveClass* owner;
    BOOL modified;
};

namespace {

// Null for a negative index, for one the list rejects and for a line whose item data is still 0,
// so callers need only one test.
DeviceEntry* entryAt(HWND dlg, LRESULT index)
{
    if (index < 0)
        return nullptr;
    LRESULT data = SendDlgItemMessageA(dlg, kList, LB_GETITEMDATA, (WPARAM)index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<DeviceEntry*>(data);
}

DeviceEntry* selected(HWND dlg)
{
    // Without a selection LB_GETCURSEL gives LB_ERR (-1), which entryAt turns into null.
    return entryAt(dlg, SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0));
}

// The list box does not own what its item data points to, so the entries must go before
// LB_RESETCONTENT drops the only pointers to them. An empty list skips the loop: a count of 0
// starts i at -1.
void freeEntries(HWND dlg)
{
    LRESULT n = SendDlgItemMessageA(dlg, kList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = n - 1; i >= 0; --i) {
        DeviceEntry* e = entryAt(dlg, i);
        if (e) {
            e->device->Release();
            delete e;
        }
        SendDlgItemMessageA(dlg, kList, LB_SETITEMDATA, (WPARAM)i, 0);
    }
    SendDlgItemMessageA(dlg, kList, LB_RESETCONTENT, 0, 0);
}

// Adds a line "<prefix><name>" for the device; the entry keeps the reference.
template <class Device> void addLine(HWND dlg, Device* device, const WCHAR* prefix)
{
    // The braces zero the entry, so the unused device pointer stays null and noPreroll stays 0 for
    // a record device. From here on each path either stores the device reference in a line or
    // releases it.
    auto* e = new (std::nothrow) DeviceEntry{};
    if (!e) {
        device->Release();
        return;
    }
    e->device = device;
    constexpr bool output = std::is_same_v<Device, IAudioOutputDevice>;
    if constexpr (output)
        e->output = device;
    else
        e->input = device;
    WCHAR name[32] = {};
    device->GetName(name);
    WCHAR line[96];
    // A name that fits its buffer has at most 31 characters; with the 10 of "Playback: " that is
    // 41 plus the terminator, well within 96.
    lstrcpynW(line, prefix, 96);
    lstrcatW(line, name);
    char text[64] = {};
    // One byte less than the buffer is offered, so the last zero byte always ends the text.
    WideCharToMultiByte(CP_ACP, 0, line, -1, text, sizeof text - 1, nullptr, nullptr);
    device->GetParam(kParamInterpolate, &e->interpolate);
    if (output)
        device->GetParam(kParamNoPreroll, &e->noPreroll);
    device->GetParam(kParamBias, &e->bias);
    LRESULT at = SendDlgItemMessageA(dlg, kList, LB_ADDSTRING, 0, (LPARAM)text);
    // Both LB_ERR and LB_ERRSPACE are negative; without a line nothing else would free the entry.
    if (at < 0) {
        device->Release();
        delete e;
        return;
    }
    // Uses the index the list returned, since a sorted list box need not append at the end.
    SendDlgItemMessageA(dlg, kList, LB_SETITEMDATA, (WPARAM)at, (LPARAM)e);
}

void showBias(HWND dlg, LONG bias)
{
    char text[32];
    YqLongToText(bias, text, TRUE);
    SetDlgItemTextA(dlg, kBiasText, text);
}

void setBiasRange(HWND trackbar)
{
    SendMessageA(trackbar, YQCM_SETMIN, 0, kBiasMin);
    SendMessageA(trackbar, YQCM_SETMAX, 0, kBiasMax);
}

// Loads the controls from the selected entry; with none they are cleared and disabled and the bias
// shows 0. It never touches the modified flag, so changing the selection alone leaves nothing to
// apply.
void refresh(HWND dlg)
{
    DeviceEntry* e = selected(dlg);
    EnableWindow(GetDlgItem(dlg, kInterpolate), e != nullptr);
    EnableWindow(GetDlgItem(dlg, kNoPreroll), e != nullptr);
    CheckDlgButton(dlg, kInterpolate, BST_UNCHECKED);
    CheckDlgButton(dlg, kNoPreroll, BST_UNCHECKED);
    for (int id : {1138, 1139, 1140, 1141, 1145})
        if (HWND w = GetDlgItem(dlg, id))
            EnableWindow(w, FALSE);
    if (e) {
        CheckDlgButton(dlg, kInterpolate, e->interpolate ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dlg, kNoPreroll, e->noPreroll ? BST_CHECKED : BST_UNCHECKED);
        // Overrides the enabling above, as a record device has no such setting.
        if (e->input)
            EnableWindow(GetDlgItem(dlg, kNoPreroll), FALSE);
    }
    HWND trackbar = GetDlgItem(dlg, kBias);
    // The range goes in before the position, so the bias is set against -64 to 64.
    setBiasRange(trackbar);
    EnableWindow(trackbar, e != nullptr);
    EnableWindow(GetDlgItem(dlg, kBiasText), e != nullptr);
    LONG bias = e ? e->bias : 0;
    showBias(dlg, bias);
    SendMessageA(trackbar, YQCM_SETPOS, 1, bias);
}

void fill(HWND dlg, WaveClass* owner)
{
    freeEntries(dlg);
    IEnumAudioOutputDevices* outputs = nullptr;
    if (SUCCEEDED(owner->EnumOutputs(&outputs)) && outputs) {
        IAudioOutputDevice* d = nullptr;
        while (outputs->Next(1, &d, nullptr) == S_OK && d) {
            addLine(dlg, d, L"Playback: ");
            // Cleared so that the loop test never sees the previous device, whose reference
            // addLine has taken over.
            d = nullptr;
        }
        outputs->Release();
    }
    IEnumAudioInputDevices* inputs = nullptr;
    if (SUCCEEDED(owner->EnumInputs(&inputs)) && inputs) {
        IAudioInputDevice* d = nullptr;
        while (inputs->Next(1, &d, nullptr) == S_OK && d) {
            addLine(dlg, d, L"Record: ");
            d = nullptr;
        }
        inputs->Release();
    }
    // LB_SETCURSEL sends no LBN_SELCHANGE, so refresh has to be called here.
    SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, 0, 0);
    refresh(dlg);
}

// Writes the settings of every line, not just the edited ones, then clears the flag, so a second
// Apply without a new edit does nothing.
void apply(HWND dlg, AudioDevicesPage* page)
{
    if (!page->modified)
        return;
    LRESULT n = SendDlgItemMessageA(dlg, kList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = n - 1; i >= 0; --i) {
        DeviceEntry* e = entryAt(dlg, i);
        if (!e)
            continue;
        if (e->output) {
            e->output->SetParam(kParamInterpolate, &e->interpolate);
            e->output->SetParam(kParamNoPreroll, &e->noPreroll);
            e->output->SetParam(kParamBias, &e->bias);
        } else if (e->input) {
            e->input->SetParam(kParamInterpolate, &e->interpolate);
            e->input->SetParam(kParamBias, &e->bias);
        }
    }
    page->modified = FALSE;
}

void changed(HWND dlg, AudioDevicesPage* page)
{
    pageChanged(dlg);
    page->modified = TRUE;
}

INT_PTR CALLBACK pageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores it; messages can arrive earlier, hence the tests of page
    // below.
    auto* page = reinterpret_cast<AudioDevicesPage*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        page = reinterpret_cast<AudioDevicesPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)page);
        page->window = dlg;
        fill(dlg, page->owner);
        return TRUE;
    case WM_COMMAND: {
        if (!page)
            return FALSE;
        const int id = LOWORD(wParam);
        DeviceEntry* e = selected(dlg);
        switch (id) {
        case kInterpolate:
            if (!e)
                return FALSE;
            e->interpolate = IsDlgButtonChecked(dlg, kInterpolate) == BST_CHECKED;
            changed(dlg, page);
            return TRUE;
        case kList:
            if (HIWORD(wParam) != LBN_SELCHANGE)
                return FALSE;
            refresh(dlg);
            return TRUE;
        case kNoPreroll:
            // The entry is tested for a playback device, so a record entry keeps its 0.
            if (e && e->output) {
                e->noPreroll = IsDlgButtonChecked(dlg, kNoPreroll) == BST_CHECKED;
                changed(dlg, page);
            }
            return FALSE;
        case 1124:
        case 1138:
        case 1139:
        case 1140:
        case 1141:
        case 1142:
            return FALSE;
        default:
            return TRUE;
        }
    }
    case WM_HSCROLL: {
        HWND trackbar = GetDlgItem(dlg, kBias);
        // For WM_HSCROLL lParam is the window of the scrolling control; other controls are left
        // alone.
        if (!page || (HWND)lParam != trackbar)
            return FALSE;
        const int pos = Trackbar_DefScrollProc(WM_HSCROLL, wParam, trackbar, 1, 8);
        YqSetDlgItemText(dlg, kBias, "$.0z", pos);
        setBiasRange(trackbar);
        if (DeviceEntry* e = selected(dlg)) {
            e->bias = pos;
            showBias(dlg, pos);
            changed(dlg, page);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!page || hdr->idFrom == 1147)
            return FALSE;
        switch (hdr->code) {
        case PSN_APPLY:
            apply(dlg, page);
            // Applied settings can't be taken back by Cancel, so the sheet is told to offer Close;
            // posting lets this notification finish first.
            PostMessageA(GetParent(dlg), PSM_CANCELTOCLOSE, 0, 0);
            return pageAnswer(dlg, PSNRET_NOERROR, TRUE);
        case PSN_KILLACTIVE: return pageAnswer(dlg, FALSE, TRUE);
        case PSN_SETACTIVE: return pageAnswer(dlg, 0, FALSE);
        default: return FALSE;
        }
    }
    case WM_HELP: {
        if (!page)
            return FALSE;
        // The help request record: the help information and the page's table.
        const void* record[2] = {reinterpret_cast<const void*>(lParam), kHelpTable};
        page->owner->forwardHelp(record);
        return TRUE;
    }
    case WM_DESTROY:
        // Child windows still exist while their parent handles WM_DESTROY, so the list can still
        // be read. Edits not applied are dropped here.
        freeEntries(dlg);
        if (page)
            page->window = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// Returns null when memory runs out; otherwise the page starts unmodified and without a window.
AudioDevicesPage* createAudioDevicesPage(WaveClass* owner)
{
    auto* page = new (std::nothrow) AudioDevicesPage{};
    if (page)
        page->owner = owner;
    return page;
}

// Frees only the page object, as the entries went with the dialog. The dialog keeps a raw pointer
// to the page, so its window must be gone first.
void destroyAudioDevicesPage(AudioDevicesPage* page)
{
    delete page;
}

HPROPSHEETPAGE makeAudioDevicesSheetPage(AudioDevicesPage* page)
{
    return makeEnginePage(328, 52, pageProc, page);
}

}  // namespace talunk::engine
