// syncpages.cpp - the records of the transport's sync pages, the pages'
// creation for a property sheet, and what every sync page shares: copies
// of the generators' settings and context help.
#include <windows.h>
#include <commctrl.h>
#include <new>
#include "talunk.h"
#include "transportobject.h"
#include "syncpagerecords.h"
#include "enginepages.h"

namespace talunk::engine {

namespace {

// Keeps the settings copies behind the sync property pages and moves device references in and out
// of them. The records start zeroed with only the transport filled in; copySettings then loads a
// generator's settings, and takeChosen turns the selected list item into the copy's own reference.
// Each copy owns its device until it is replaced or destroySyncPages runs, so code that overwrites
// one must release it first. The property pages are given the addresses of these records, which
// therefore must outlive any sheet that uses them.
template <class Settings> bool copyFrom(Transport* t, SettingsCopy<Settings>& c)
{
    releaseDevice(c.s);
    Settings fresh{};
    c.present = t->getSyncSettings(&fresh);
    c.s = c.present ? fresh : Settings{};
    c.changed = false;
    return c.present;
}

}  // namespace

INT_PTR answerSyncPageNotify(HWND dlg, const NMHDR* n, const std::function<void()>& apply, bool cancelToClose,
                             const std::function<void()>& activate)
{
    switch (n->code) {
    case PSN_APPLY:
        apply();
        // Applied changes can't be taken back, so the sheet's Cancel button becomes Close. The
        // message is posted, so the sheet handles it after this notification has returned.
        if (cancelToClose)
            PostMessageA(GetParent(dlg), PSM_CANCELTOCLOSE, 0, 0);
        return pageAnswer(dlg, PSNRET_NOERROR, TRUE);
    case PSN_KILLACTIVE: return pageAnswer(dlg, FALSE, TRUE);
    case PSN_SETACTIVE:
        if (activate)
            activate();
        return pageAnswer(dlg, 0, TRUE);
    default: return FALSE;
    }
}

bool sameObject(IUnknown* a, IUnknown* b)
{
    // Two nulls count as the same object, a null and a device do not.
    if (!a || !b)
        return a == b;
    if (a == b)
        return true;
    // One COM object may show different pointers for different interfaces; only the pointers it
    // returns for IID_IUnknown can be compared. The test on ia keeps two failed queries from
    // passing as equal.
    IUnknown* ia = nullptr;
    IUnknown* ib = nullptr;
    a->QueryInterface(IID_IUnknown, (void**)&ia);
    b->QueryInterface(IID_IUnknown, (void**)&ib);
    const bool same = ia && ia == ib;
    if (ia)
        ia->Release();
    if (ib)
        ib->Release();
    return same;
}

IUnknown* itemDevice(HWND dlg, int id, LRESULT index)
{
    LRESULT data = SendDlgItemMessageA(dlg, id, CB_GETITEMDATA, (WPARAM)index, 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<IUnknown*>(data);
}

void releaseItems(HWND dlg, int id)
{
    LRESULT n = SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = n - 1; i >= 0; --i) {
        if (IUnknown* d = itemDevice(dlg, id, i))
            d->Release();
        // Clears the item data first, so no item carries a released device while the list is
        // emptied.
        SendDlgItemMessageA(dlg, id, CB_SETITEMDATA, (WPARAM)i, 0);
    }
    SendDlgItemMessageA(dlg, id, CB_RESETCONTENT, 0, 0);
}

LRESULT addItem(HWND dlg, int id, const char* s, LPARAM data)
{
    LRESULT at = SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, (LPARAM)s);
    // The data is stored without an AddRef: a device reference passes to the list, and
    // releaseItems drops it. On a negative result it stays with the caller.
    if (at >= 0)
        SendDlgItemMessageA(dlg, id, CB_SETITEMDATA, (WPARAM)at, data);
    return at;
}

// The device chosen in a list now becomes the copy's (one new reference).
void takeChosen(HWND dlg, int id, IUnknown*& device)
{
    if (device)
        device->Release();
    device = nullptr;
    LRESULT sel = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    IUnknown* d = sel >= 0 ? itemDevice(dlg, id, sel) : nullptr;
    if (d) {
        // The list keeps its own reference, so the slot's device outlives releaseItems. With
        // nothing selected the slot stays null.
        d->AddRef();
        device = d;
    }
}

bool copySettings(Transport* t, SettingsCopy<MtcInputSettings>& c) { return copyFrom(t, c); }
bool copySettings(Transport* t, SettingsCopy<MtcOutputSettings>& c) { return copyFrom(t, c); }
bool copySettings(Transport* t, SettingsCopy<MidiClockSettings>& c) { return copyFrom(t, c); }

void syncPageHelp(Transport* transport, const HELPINFO* help, const DWORD* table)
{
    void* record[2] = {const_cast<HELPINFO*>(help), const_cast<DWORD*>(table)};
    transport->helpEvent(record);
}

SyncPages* createSyncPages(Transport* transport)
{
    auto* pages = new (std::nothrow) SyncPages{};
    if (!pages)
        return nullptr;
    pages->sync.transport = transport;
    pages->mtcIn.transport = transport;
    pages->mtcOut.transport = transport;
    pages->clock.transport = transport;
    pages->clockSource.transport = transport;
    return pages;
}

void destroySyncPages(SyncPages* pages)
{
    if (!pages)
        return;
    releaseDevice(pages->sync.in.s);
    releaseDevice(pages->sync.out.s);
    releaseDevice(pages->sync.clock.s);
    releaseDevice(pages->mtcIn.copy.s);
    releaseDevice(pages->mtcOut.copy.s);
    releaseDevice(pages->clock.copy.s);
    releaseDevice(pages->clockSource.source);
    delete pages;
}

void addSyncPages(SyncPages* pages, LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags)
{
    // The bits are tested one by one: 0x43 offers Sync, MTC Input and MTC Output, in that order.
    if (flags & 0x40)
        offerEnginePage(add, value, makeEnginePage(406, 56, syncPageProc, &pages->sync));
    if (flags & 0x01)
        offerEnginePage(add, value, makeEnginePage(329, 57, mtcInputPageProc, &pages->mtcIn));
    if (flags & 0x02)
        offerEnginePage(add, value, makeEnginePage(330, 58, mtcOutputPageProc, &pages->mtcOut));
    if (flags & 0x08)
        offerEnginePage(add, value, makeEnginePage(331, 60, midiClockPageProc, &pages->clock));
    if (flags & 0x10)
        offerEnginePage(add, value, makeEnginePage(181, 61, clockSourcePageProc, &pages->clockSource));
}

}  // namespace talunk::engine
