// transportsync.cpp - what the sync pages ask of the transport: the
// generators' settings, the MIDI devices to choose from, context help, and
// the sync sheet that shows the generators' detailed pages.
#include <windows.h>
#include <commctrl.h>
#include "talunk.h"
#include "transportobject.h"
#include "syncpages.h"
#include "../runtime/kernelstate.h"

namespace talunk::engine {

// The chase reader and the generators are not held by this transport, so
// there are no settings to give or take and no MIDI devices to list.
bool Transport::getSyncSettings(MtcInputSettings*) { return false; }
bool Transport::getSyncSettings(MtcOutputSettings*) { return false; }
bool Transport::getSyncSettings(MidiClockSettings*) { return false; }
HRESULT Transport::setSyncSettings(const MtcInputSettings&) { return YQ_S_NOTCONFIGURED; }
HRESULT Transport::setSyncSettings(const MtcOutputSettings&) { return YQ_S_NOTCONFIGURED; }
HRESULT Transport::setSyncSettings(const MidiClockSettings&) { return YQ_S_NOTCONFIGURED; }

void Transport::eachMidiDevice(bool, const std::function<void(IUnknown*, LONG, const WCHAR*)>&)
{
    // Without MIDI classes there is no device to offer.
}

HRESULT Transport::helpEvent(void* record)
{
    // The host receives a copy of the two pointers of the record.
    void* copy[2];
    memcpy(copy, record, sizeof copy);
    return event(YQTE_HELP, nullptr, reinterpret_cast<LONGLONG*>(copy), S_OK);
}

namespace {

struct Collected {
    HPROPSHEETPAGE pages[10];
    UINT count;
};

BOOL CALLBACK collect(HPROPSHEETPAGE page, LPARAM value)
{
    Collected* c = reinterpret_cast<Collected*>(value);
    if (c->count >= 10)
        return FALSE;
    c->pages[c->count++] = page;
    return TRUE;
}

}  // namespace

int Transport::ShowSyncSheet(HWND parent, DWORD flags)
{
    Collected c{};
    if (FAILED(AddPropertyPages(collect, (LPARAM)&c, flags)) || c.count == 0)
        return 0;
    HYQLANG lang = kernelState().language;
    char caption[256] = {};
    lstrcpynA(caption, YqGetString(lang, 49), sizeof caption);
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_USEPAGELANG;
    header.hwndParent = parent;
    header.hInstance = kernelState().instance;
    header.pszCaption = caption;
    header.nPages = c.count;
    header.nStartPage = 0;
    header.phpage = c.pages;
    PropertySheetA(&header);
    return 1;
}

}  // namespace talunk::engine
