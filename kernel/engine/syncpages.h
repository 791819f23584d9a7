// syncpages.h - the transport's sync property pages (internal): the Sync
// page, where the devices and frame rates of the three sync generators are
// chosen, and the MTC Input, MTC Output and MIDI Clock Output pages, which
// edit the generators' detailed options; with the sheet that shows them.
//
// THREADS: the pages run on the thread that shows the sheet (the host's
// UI thread) and call the transport from it.
#pragma once
#include <windows.h>
#include <prsht.h>

namespace talunk::engine {

class Transport;
struct SyncPages;

// The page records of a transport, made on the first request and kept
// with the transport.
SyncPages* createSyncPages(Transport* transport);
void destroySyncPages(SyncPages* pages);
// Offers the pages the flags name to the add-page function: 0x40 Sync,
// 0x01 MTC Input, 0x02 MTC Output, 0x08 MIDI Clock Output, 0x10 Clock
// Source.  A page the function refuses is destroyed again.
void addSyncPages(SyncPages* pages, LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags);

// The page procedures and their dialog templates (for the sheet pages).
INT_PTR CALLBACK syncPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK mtcInputPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK mtcOutputPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK midiClockPageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK clockSourcePageProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Context help of a sync page: event 0x40 to the transport's host with the
// help information and the page's table of (control id, help context)
// pairs ended by zeros.
void syncPageHelp(Transport* transport, const HELPINFO* help, const DWORD* table);

}  // namespace talunk::engine
