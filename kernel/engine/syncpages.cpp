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
    delete pages;
}

void addSyncPages(SyncPages* pages, LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags)
{
    if (flags & 0x40)
        offerEnginePage(add, value, makeEnginePage(406, 56, syncPageProc, &pages->sync));
    if (flags & 0x01)
        offerEnginePage(add, value, makeEnginePage(329, 57, mtcInputPageProc, &pages->mtcIn));
    if (flags & 0x02)
        offerEnginePage(add, value, makeEnginePage(330, 58, mtcOutputPageProc, &pages->mtcOut));
    if (flags & 0x08)
        offerEnginePage(add, value, makeEnginePage(331, 60, midiClockPageProc, &pages->clock));
}

}  // namespace talunk::engine
