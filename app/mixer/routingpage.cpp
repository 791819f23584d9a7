// routingpage.cpp - the Routing page of the preferences: the bus-to-device
// matrix in the kernel's spreadsheet grid, the Sound Mapper and custom
// modes, the default recording device, and the apply (talun/routingpage.h).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include <windows.h>
#include <commctrl.h>
#include "talun/routingpage.h"
#include "talun/prefspage.h"
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/spreadgrid.h"

namespace {

constexpr int kDialog = 793;
constexpr int kMapperRadio = 1134;
constexpr int kCustomRadio = 1135;
constexpr int kMatrix = 1100;
constexpr int kRecordCombo = 1207;
constexpr int kDefaultAll = 1053;
// Counts the preview column, so at most 31 buses get a column. The filler column at the right edge
// comes on top of this.
constexpr LONG kMaxColumns = 32;

// An invalid device becomes 0, not the nearest valid one: with 3 ports, device 5 turns into 0.
LONG clampDevice(LONG device, LONG ports) { return device >= 0 && device < ports ? device : 0; }

}  // namespace

// Fills the record from the mixer configuration; Routing_Free gives it back. The record is
// overwritten without being freed, so an earlier build has to be freed first. On failure it is
// left all zero, which Routing_Free accepts.
HRESULT Routing_Build(tROUTINGRECORD* r)
{
    if (!r)
        return E_POINTER;
    memset(r, 0, sizeof(*r));
    IYQMixerManager* manager = Engine_GetMixerManager();
    DWORD buses = 0;
    if (manager)
        manager->GetProperty(16, &buses);
    IYQMixer* mixer = nullptr;
    // Asks for 2 buses when the manager is absent or reports none; the real count is then read
    // from the mixer that comes back.
    HRESULT hr = Engine_GetMixerForConfig(&mixer, 1, buses ? buses : 2);
    if (FAILED(hr) || !mixer)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    r->pMixer = mixer;
    if (!buses)
        buses = (DWORD)Engine_GetBusCount(mixer);
    if (buses > 64)
        buses = 64;
    r->cBuses = (LONG)buses;
    r->cDevicePorts = Engine_CountDevicePorts(mixer);
    // Keeps at least row 0, so the matrix is not empty and device 0 stays valid.
    if (r->cDevicePorts < 1)
        r->cDevicePorts = 1;
    // Slot 0 is the preview device and slots 1 to cBuses are the buses, the same numbering as the
    // matrix columns. The zero fill leaves device 0 wherever no assignment is read.
    r->pDevices = static_cast<LONG*>(calloc((size_t)r->cBuses + 1, sizeof(LONG)));
    if (!r->pDevices) {
        Routing_Free(r);
        return E_OUTOFMEMORY;
    }
    LONG preview = 0;
    if (manager)
        manager->GetPreviewDevice(&preview);
    r->pDevices[0] = clampDevice(preview, r->cDevicePorts);
    if (manager && r->cBuses > 0) {
        manager->GetConfigData(1, r->pDevices + 1, (DWORD)r->cBuses);
        // A stored device may no longer exist, so each one is checked against the present port
        // count.
        for (LONG i = 1; i <= r->cBuses; ++i)
            r->pDevices[i] = clampDevice(r->pDevices[i], r->cDevicePorts);
    }
    return S_OK;
}

// Accepts null, a zeroed record and a partly built one. Clearing the record at the end makes a
// second call harmless.
void Routing_Free(tROUTINGRECORD* r)
{
    if (!r)
        return;
    if (r->pMixer)
        r->pMixer->Release();
    free(r->pDevices);
    memset(r, 0, sizeof(*r));
}

// Device 0 is the Sound Mapper's, so custom routing needs at least one port beyond it.
BOOL Routing_CustomAvailable(const tROUTINGRECORD* r) { return r && r->cDevicePorts >= 2; }

// Custom mode deals the buses out over devices 1 and up in turn. With 3 ports and 4 buses the
// preview gets 1 and the buses get 1, 2, 1, 2.
void Routing_DefaultAssignments(tROUTINGRECORD* r, BOOL soundMapper)
{
    if (!r || !r->pDevices)
        return;
    if (soundMapper || !Routing_CustomAvailable(r)) {
        for (LONG i = 0; i <= r->cBuses; ++i)
            r->pDevices[i] = 0;
        return;
    }
    r->pDevices[0] = 1;
    // The check above guarantees 2 or more ports, so the divisor is at least 1.
    for (LONG i = 0; i < r->cBuses; ++i)
        r->pDevices[i + 1] = 1 + i % (r->cDevicePorts - 1);
}

// Row 0 belongs to Sound Mapper mode and all other rows to custom mode, so the two never mix.
// Column 0, the preview, is allowed as well. A zeroed record has no rows and refuses every cell.
BOOL Routing_CanEdit(const tROUTINGRECORD* r, LONG row, LONG column, BOOL soundMapper)
{
    if (!r || row < 0 || row >= r->cDevicePorts || column < 0 || column > r->cBuses)
        return FALSE;
    return soundMapper ? row == 0 : row != 0;
}

// Each column holds one device, so choosing a row replaces the earlier choice. TRUE means
// something really changed; clicking the checked cell again returns FALSE.
BOOL Routing_Click(tROUTINGRECORD* r, LONG row, LONG column, BOOL soundMapper)
{
    if (!Routing_CanEdit(r, row, column, soundMapper) || r->pDevices[column] == row)
        return FALSE;
    r->pDevices[column] = row;
    return TRUE;
}

// ---- The page ------------------------------------------------------------------

namespace {

// State of the page, shared by the dialog procedure and the grid callbacks. The callbacks return
// pointers to cell, cellText and rowInfo, so a returned cell holds only until the next getCell or
// rowHeader call.
struct Page {
    tROUTINGSHEETCONTEXT* context = nullptr;
    HWND window = nullptr;
    BOOL asPage = FALSE;
    LONG changes = 0;
    BOOL soundMapper = TRUE;
    tSPREADOWNER owner{};
    // One entry more than kMaxColumns, for the filler that buildMatrix puts after the last real
    // column.
    tSPREADCOLUMN columns[kMaxColumns + 1]{};
    char titles[1024] = "";
    tROUTINGRECORD record{};
    tSPREADCELL cell{};
    char cellText[260] = "";
    tSPREADROWINFO rowInfo{1, 0};
    tPREFS ownPrefs{};
};

Page* g_page = nullptr;  // the page of the open Preferences sheet

// Grid callbacks receive only the owner structure; initPage stores the page in its first data
// slot.
Page* pageOf(tSPREADOWNER* owner) { return reinterpret_cast<Page*>(owner->ownerData[0]); }

LPCSTR text(UINT id) { return YqGetString(App_GetLanguage(), id); }

// Falls back to the page's own preferences when the sheet supplies none, so the result is never
// null and callers need no test.
tPREFS* working(Page* p) { return p->context && p->context->pWorking ? p->context->pWorking : &p->ownPrefs; }

DWORD YQAPI rowCount(tSPREADOWNER* owner) { return (DWORD)pageOf(owner)->record.cDevicePorts; }

// Builds a cell from the record on each request, so a changed assignment needs only a redraw.
// Columns beyond the last bus, such as the filler, come back blank.
tSPREADCELL* YQAPI getCell(tSPREADOWNER* owner, DWORD row, DWORD column, DWORD)
{
    Page* p = pageOf(owner);
    memset(&p->cell, 0, sizeof(p->cell));
    p->cellText[0] = 0;
    p->cell.text = p->cellText;
    p->cell.capacity = sizeof(p->cellText);
    if ((LONG)row < p->record.cDevicePorts && (LONG)column <= p->record.cBuses) {
        p->cell.cellFlags = 0x2008;
        // Inactive is tested first, so a cell of the other mode's rows is never shown as checked.
        if (!Routing_CanEdit(&p->record, (LONG)row, (LONG)column, p->soundMapper))
            p->cell.cellFlags |= SPCELL_INACTIVE;
        else if (p->record.pDevices[column] == (LONG)row)
            p->cell.cellFlags |= SPCELL_CHECKED;
    }
    return &p->cell;
}

int YQAPI canEdit(tSPREADOWNER* owner, DWORD row, DWORD column, DWORD)
{
    Page* p = pageOf(owner);
    return Routing_CanEdit(&p->record, (LONG)row, (LONG)column, p->soundMapper) ? 1 : 0;
}

// Cells hold no text to store; assignments change through onCellClick instead.
DWORD YQAPI setCell(tSPREADOWNER*, DWORD, DWORD, DWORD, LPCSTR) { return 1; }

tSPREADROWINFO* YQAPI rowInfo(tSPREADOWNER* owner, DWORD) { return &pageOf(owner)->rowInfo; }

// Leaves the name empty when the port cannot be found. The node is released after its name has
// been copied.
void portName(Page* p, LONG row, char* out, int size)
{
    out[0] = 0;
    IMixerNode* node = nullptr;
    if (SUCCEEDED(Engine_FindDevicePort(&node, row, p->record.pMixer)) && node) {
        char name[260] = "";
        node->GetName(name, sizeof(name));
        lstrcpynA(out, name, size);
        node->Release();
    }
}

tSPREADCELL* YQAPI rowHeader(tSPREADOWNER* owner, DWORD row, DWORD, DWORD)
{
    Page* p = pageOf(owner);
    memset(&p->cell, 0, sizeof(p->cell));
    portName(p, (LONG)row, p->cellText, 260);
    p->cell.text = p->cellText;
    p->cell.length = (DWORD)lstrlenA(p->cellText);
    p->cell.capacity = sizeof(p->cellText);
    return &p->cell;
}

// Enter or Space on a single selected cell is sent on as a button click, the same notification the
// dialog procedure handles for the mouse. Returns 1 for a key it used and 0 for the rest.
LRESULT YQAPI keyFilter(tSPREADOWNER* owner, const tSPREADSEL* sel, UINT message, WPARAM key, LPARAM)
{
    Page* p = pageOf(owner);
    if (message == WM_KEYDOWN && (key == VK_RETURN || key == VK_SPACE) && sel && sel->row == sel->extentRow &&
        sel->column == sel->extentColumn) {
        SendDlgItemMessageA(p->window, kMatrix, SPM_NOTIFYOWNER, SPN_BUTTONCLICK, 0);
        return 1;
    }
    return 0;
}

// The result is never 0, because buildMatrix divides by it.
int averageCharWidth(HWND window)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 6;
}

int textWidth(HWND window, LPCSTR s)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, s, lstrlenA(s), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

// Sends the record's columns, titles and row headers to the grid, with editing locked until the
// new layout is in place. It can run again at any time, as chooseMode does, but the record and the
// owner callbacks must be filled in first.
void buildMatrix(Page* p)
{
    HWND grid = GetDlgItem(p->window, kMatrix);
    if (!grid)
        return;
    SendMessageA(grid, SPM_LOCKEDIT, 1, 0);
    const int ave = averageCharWidth(p->window);
    size_t used = 0;
    LONG n = 0;
    // Titles lie one after another in a single buffer, and a column refers to its title by offset.
    // When the columns or the buffer run out, nothing is added and both counters stay as they
    // were.
    auto addColumn = [&](LPCSTR title, WORD extraFlags) {
        const size_t len = strlen(title);
        if (n >= kMaxColumns || used + len + 1 >= sizeof(p->titles))
            return;
        tSPREADCOLUMN& c = p->columns[n];
        memset(&c, 0, sizeof(c));
        // The width is in eighths of an average character, plus one character of margin. A title
        // of 60 pixels at an average of 6 gives 60 * 8 / 6 + 8 = 88, or 11 characters; the minimum
        // of 32 is 4.
        const int units = textWidth(p->window, title) * 8 / ave + 8;
        c.sizeSpec = (SHORT)(units > 32 ? units : 32);
        c.flags = (WORD)(0x7003 | extraFlags);
        c.titleOffset = (WORD)used;
        c.value = (DWORD)n;
        memcpy(p->titles + used, title, len + 1);
        used += len + 1;
        ++n;
    };
    // The first column stands for the preview device, matching slot 0 of pDevices.
    addColumn(text(21005), 0);
    const LONG have = Engine_GetBusCount(p->record.pMixer);
    for (LONG b = 0; b < p->record.cBuses && n < kMaxColumns; ++b) {
        char title[260] = "";
        IMixerNode* bus = nullptr;
        // Buses that the configuration counts but the mixer does not have yet get a lettered name
        // and a grey title.
        if (b < have && SUCCEEDED(Engine_FindBus(&bus, b, p->record.pMixer)) && bus) {
            bus->GetName(title, sizeof(title));
            bus->Release();
            addColumn(title, 0);
        } else {
            char out[2048];
            // Indexes 0 to 25 give A to Z, and 26 goes on with a.
            YqPrintF(out, text(20289), (int)(b < 26 ? 'A' + b : 'a' + (b - 26)));
            lstrcpynA(title, out, sizeof(title));
            addColumn(title, SPCF_GREYTITLE);
        }
    }
    // The filler follows the last real column. Its title offset points at the terminator written
    // below, so its heading is empty.
    tSPREADCOLUMN& filler = p->columns[n];
    memset(&filler, 0, sizeof(filler));
    filler.sizeSpec = -1000;
    filler.flags = 1;
    filler.value = (DWORD)n;
    filler.titleOffset = (WORD)used;
    if (used < sizeof(p->titles))
        p->titles[used] = 0;
    const DWORD count = (DWORD)n + 1;
    SendMessageA(grid, SPM_SETOWNER, 0, (LPARAM)&p->owner);
    tSPREADCOLUMNSET set{count, count, 0, p->columns, p->titles, 0};
    SendMessageA(grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
    SendMessageA(grid, SPM_SETDLGCODE, 4, 0);
    // The row header is made wide enough for its own title and the longest device name.
    int header = textWidth(p->window, text(21005)) + 8;
    if (header < 24)
        header = 24;
    for (LONG r = 0; r < p->record.cDevicePorts; ++r) {
        char name[260];
        portName(p, r, name, sizeof(name));
        const int w = textWidth(p->window, name) + 8;
        if (w > header)
            header = w;
    }
    // Rounds the header width up to whole characters: 100 pixels at an average of 6 become 17.
    tSPREADLAYOUT layout{5, p->record.cDevicePorts, -1, -1, (header + ave - 1) / ave, 0, 0};
    SendMessageA(grid, SPM_SETLAYOUT, 0, (LPARAM)&layout);
    // The style is read first so that only this one bit is cleared and the others survive.
    const LRESULT style = SendMessageA(grid, SPM_GETSTYLE, 0, 0);
    SendMessageA(grid, SPM_SETSTYLE, 0, style & ~0x1000);
    SendMessageA(grid, SPM_LOCKEDIT, 0, 0);
    SendMessageA(grid, SPM_REDRAWCELL, 0xFFFF, 0x1FFFF);
    InvalidateRect(grid, nullptr, TRUE);
}

// Goes to the first row that can be edited: 0 in Sound Mapper mode, otherwise 1.
void moveCurrentCell(Page* p)
{
    SendDlgItemMessageA(p->window, kMatrix, SPM_SETCURRENTCELL, p->soundMapper ? 0 : 1, 0);
}

// Sound Mapper mode lists input 0 alone and locks the box. Custom mode lists inputs from 1 up in
// port order, which the dialog procedure relies on when it turns a row back into a port by adding
// 1.
void fillRecordCombo(Page* p)
{
    HWND combo = GetDlgItem(p->window, kRecordCombo);
    if (!combo)
        return;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const LONG inputs = Engine_CountNodes(YQ_NODES_INPUT);
    tPREFS* w = working(p);
    if (inputs <= 0) {
        EnableWindow(combo, FALSE);
        return;
    }
    char name[64];
    if (p->soundMapper) {
        Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_INPUT, 0);
        const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(combo, CB_SETITEMDATA, (WPARAM)i, 0);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        EnableWindow(combo, FALSE);
        return;
    }
    LONG chosen = -1, byName = -1;
    for (LONG port = 1; port < inputs; ++port) {
        Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_INPUT, port);
        const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(combo, CB_SETITEMDATA, (WPARAM)i, (LPARAM)(port - 1));
        // The best match has both the saved port and the saved label. If the device has moved, say
        // from port 2 to port 3, the label alone finds it; failing that, the first row is
        // selected.
        if (port == w->DefaultRecordPort && strcmp(name, w->DefaultRecordPortLabel) == 0)
            chosen = (LONG)i;
        if (strcmp(name, w->DefaultRecordPortLabel) == 0)
            byName = (LONG)i;
    }
    SendMessageA(combo, CB_SETCURSEL, chosen >= 0 ? chosen : byName >= 0 ? byName : 0, 0);
    EnableWindow(combo, TRUE);
}

// Stores the label along with the port, since fillRecordCombo compares both. It therefore has to
// run before the combo is refilled.
void setRecordDevice(Page* p, LONG port)
{
    tPREFS* w = working(p);
    w->DefaultRecordPort = port;
    char name[64] = "";
    Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_INPUT, port);
    lstrcpynA(w->DefaultRecordPortLabel, name, sizeof(w->DefaultRecordPortLabel));
}

// Marks the device routing as changed: fChanged makes apply send the assignments, and a count
// above 0 keeps it from returning early. Only a property sheet has an Apply button to enable.
void markChanged(Page* p)
{
    p->record.fChanged = TRUE;
    if (p->asPage)
        PropSheet_Changed(GetParent(p->window), p->window);
    ++p->changes;
}

// Marks the preferences as changed, apart from the routing record; apply then passes the working
// copy on to the live one.
void setContextChanged(Page* p)
{
    if (p->context) {
        p->context->fPrefsChanged = TRUE;
        p->context->fChanged2 = TRUE;
    }
}

// Switching modes replaces all assignments with that mode's defaults. The mode, recording device
// and assignments are set before the matrix and the combo are rebuilt, because both read them.
void chooseMode(Page* p, BOOL mapper)
{
    p->soundMapper = mapper;
    setRecordDevice(p, mapper ? 0 : 1);
    Routing_DefaultAssignments(&p->record, mapper);
    buildMatrix(p);
    fillRecordCombo(p);
    markChanged(p);
    moveCurrentCell(p);
    setContextChanged(p);
}

// Prepares the controls from a fresh record. If the record cannot be built, the grid gets no owner
// and the matrix is not set up.
void initPage(Page* p, HWND window)
{
    p->window = window;
    if (HWND grid = GetDlgItem(window, kMatrix))
        YqSetEditCtrlFont(grid, nullptr);
    if (FAILED(Routing_Build(&p->record)))
        return;
    // The callbacks must be in place before buildMatrix gives the owner to the grid.
    p->owner.ownerData[0] = reinterpret_cast<LONG_PTR>(p);
    p->owner.pfnGetRowCount = rowCount;
    p->owner.pfnGetCell = getCell;
    p->owner.pfnCanEdit = canEdit;
    p->owner.pfnSetCell = setCell;
    p->owner.pfnGetRowInfo = rowInfo;
    p->owner.pfnGetRowHeader = rowHeader;
    p->owner.pfnKeyFilter = keyFilter;
    // Sound Mapper mode while every output is on device 0.
    p->soundMapper = TRUE;
    for (LONG i = 0; i <= p->record.cBuses; ++i)
        if (p->record.pDevices[i] != 0)
            p->soundMapper = FALSE;
    // With a single port every device was already clamped to 0, so only Sound Mapper mode is
    // possible.
    if (!Routing_CustomAvailable(&p->record)) {
        p->soundMapper = TRUE;
        EnableWindow(GetDlgItem(window, kCustomRadio), FALSE);
    }
    buildMatrix(p);
    CheckRadioButton(window, kMapperRadio, kCustomRadio, p->soundMapper ? kMapperRadio : kCustomRadio);
    moveCurrentCell(p);
    fillRecordCombo(p);
    if (p->context && p->context->fCenterSheet) {
        YqWndCenter(GetParent(window), nullptr, nullptr, 0x8001);
        // Cleared after use, so the sheet is centred once and not again when the page is set up
        // later.
        p->context->fCenterSheet = FALSE;
    }
}

// The whole matrix is redrawn, because the check mark leaves one row of the column and appears in
// another.
void onCellClick(Page* p, const tSPREADNOTIFY* n)
{
    if (Routing_Click(&p->record, (LONG)n->row, (LONG)n->column, p->soundMapper)) {
        SendDlgItemMessageA(p->window, kMatrix, SPM_REDRAWCELL, 0xFFFF, 0x1FFFF);
        InvalidateRect(GetDlgItem(p->window, kMatrix), nullptr, FALSE);
        markChanged(p);
    }
}

// Applies two independent parts: the preferences, if the context marks them changed, and then the
// device routing, if the page counted changes. Problems are reported in message boxes and the
// result is still PSNRET_NOERROR, so the sheet is not held open.
LONG apply(Page* p)
{
    tROUTINGSHEETCONTEXT* c = p->context;
    if (c && c->fPrefsChanged && c->pWorking && c->pLive) {
        Frame_ApplyPreferences(c->pWorking, c->pLive);
        c->fApplied = TRUE;
        c->fPrefsChanged = FALSE;
    }
    // A new recording device alone ends here, and playback is not interrupted.
    if (p->changes == 0)
        return PSNRET_NOERROR;
    BOOL shown = FALSE;
    // Paired with TransportCtl_ResumeAll below; nothing returns in between.
    TransportCtl_SuspendAll();
    if (p->record.fChanged) {
        tPREFS* w = working(p);
        if (YQPROJECT* project = App_GetCurrentProject()) {
            // Audio tracks without a recording device of their own take the default.
            Project_Lock(project, TRUE);
            HYQLIST tracks = Project_GetTrackList(project);
            for (LONG i = 0; tracks && i < tracks->count; ++i) {
                YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
                // In Sound Mapper mode every audio track moves to the default port, whatever it
                // had before, because only input 0 is offered there.
                if (t && t->eMediaType == YQMT_AUDIO && (t->Audio.ixIn == 0 || p->soundMapper))
                    t->Audio.ixIn = w->DefaultRecordPort;
            }
            Project_Unlock(project, TRUE);
        }
        BOOL formatOk = TRUE;
        // Column 0 first: the preview device is handed to the manager and the running mixer only
        // if its format was accepted.
        if (FAILED(Engine_SetDevicePortFormat(p->record.pDevices[0]))) {
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, 21, E_FAIL, text(21006));
            shown = TRUE;
            formatOk = FALSE;
        } else {
            if (IYQMixerManager* m = Engine_GetMixerManager())
                m->SetPreviewDevice(p->record.pDevices[0]);
            if (IYQMixer* mixer = Engine_GetMixer()) {
                // The preview output is changed while the streams are closed, and they are
                // reopened only if they were open before.
                const BOOL open = Engine_AreStreamsOpen();
                if (open)
                    Engine_CloseStreams();
                mixer->SetPreviewOutput(p->record.pDevices[0]);
                if (open)
                    Engine_OpenStreams();
            }
        }
        if (FAILED(Engine_SetDevicePortFormats(p->record.pDevices + 1, (DWORD)p->record.cBuses))) {
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, 21, E_FAIL, nullptr);
            shown = TRUE;
            formatOk = FALSE;
        }
        Engine_SetConfigOutputs(1, p->record.pDevices + 1, (DWORD)p->record.cBuses);
        // The property is set to 1 only if both the preview and the bus formats were accepted.
        DWORD flag = formatOk ? 1 : 0;
        if (p->record.pMixer)
            p->record.pMixer->SetProperty(YQMXP_KEEPOPEN, &flag);
        p->record.fChanged = FALSE;
    }
    Engine_RefreshMix();
    TransportCtl_ResumeAll(shown);
    p->changes = 0;
    return PSNRET_NOERROR;
}

}  // namespace

// Serves both as a page of a property sheet and as a dialog of its own. The page pointer is stored
// at WM_INITDIALOG; messages that arrive earlier find null, hence the tests of p.
INT_PTR CALLBACK RoutingPage_DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Page* p = reinterpret_cast<Page*>(GetWindowLongPtrA(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // Usually RoutingPage_Add has made the page already; a dialog opened directly creates it
        // here.
        if (!g_page)
            g_page = new (std::nothrow) Page();
        p = g_page;
        if (!p)
            return FALSE;
        SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(p));
        const PROPSHEETPAGEA* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        // A page description starts with its own size; a context with a pointer.
        if (page && page->dwSize >= PROPSHEETPAGEA_V1_SIZE && page->dwSize <= sizeof(PROPSHEETPAGEA) + 64) {
            p->asPage = TRUE;
            p->context = reinterpret_cast<tROUTINGSHEETCONTEXT*>(page->lParam);
        } else {
            p->asPage = FALSE;
            p->context = reinterpret_cast<tROUTINGSHEETCONTEXT*>(lParam);
        }
        initPage(p, window);
        return TRUE;
    }
    case WM_COMMAND:
        if (!p)
            return FALSE;
        switch (LOWORD(wParam)) {
        case kMapperRadio:
            // A click on the mode already chosen must be ignored, because chooseMode would reset
            // the assignments.
            if (!p->soundMapper)
                chooseMode(p, TRUE);
            return TRUE;
        case kCustomRadio:
            if (p->soundMapper && Routing_CustomAvailable(&p->record))
                chooseMode(p, FALSE);
            return TRUE;
        // Unlike the radio button, this also works when Sound Mapper mode is already on, so it
        // restores the recording device too. It has to set the radio buttons itself.
        case kDefaultAll:
            p->soundMapper = TRUE;
            setRecordDevice(p, 0);
            CheckRadioButton(window, kMapperRadio, kCustomRadio, kMapperRadio);
            Routing_DefaultAssignments(&p->record, TRUE);
            buildMatrix(p);
            fillRecordCombo(p);
            markChanged(p);
            setContextChanged(p);
            return TRUE;
        case kRecordCombo:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const LRESULT sel = SendDlgItemMessageA(window, kRecordCombo, CB_GETCURSEL, 0, 0);
                // Custom mode leaves out input 0, so row 2 means port 3; in Sound Mapper mode the
                // only row is port 0.
                if (sel >= 0)
                    setRecordDevice(p, p->soundMapper ? (LONG)sel : (LONG)sel + 1);
                if (p->asPage)
                    PropSheet_Changed(GetParent(window), window);
                setContextChanged(p);
            }
            return TRUE;
        case IDOK:
            // A dialog of its own gets no PSN_APPLY, so OK applies here; within a sheet the sheet
            // decides when to apply.
            if (!p->asPage) {
                apply(p);
                EndDialog(window, IDOK);
            }
            return TRUE;
        case IDCANCEL:
            if (!p->asPage)
                EndDialog(window, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        if (!p)
            return FALSE;
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h->idFrom == kMatrix) {
            // One press may send several of these; repeats do no harm, since Routing_Click ignores
            // a cell that is already set.
            if (h->code == SPN_BUTTONDOWN || h->code == SPN_BUTTONCLICK || h->code == SPN_BUTTONDRAGCLICK)
                onCellClick(p, reinterpret_cast<const tSPREADNOTIFY*>(lParam));
            // A dialog procedure answers a notification through DWLP_MSGRESULT; its return value
            // only says that the message was handled.
            SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        switch (h->code) {
        case PSN_APPLY:
            SetWindowLongPtrA(window, DWLP_MSGRESULT, apply(p));
            return TRUE;
        case PSN_SETACTIVE:
        case PSN_KILLACTIVE:
            SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        if (p) {
            // Frees the record but keeps the page object, which lives until RoutingPage_Free and
            // can be filled again by the next WM_INITDIALOG.
            Routing_Free(&p->record);
            p->window = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The record still belongs to the page: the caller must not free it, and it is cleared when the
// window is destroyed.
const tROUTINGRECORD* RoutingPage_GetRecord(HWND dialog)
{
    const Page* p = reinterpret_cast<const Page*>(GetWindowLongPtrA(dialog, DWLP_USER));
    return p ? &p->record : nullptr;
}

// Creates the page and offers it to the sheet through addPage. The context is kept by pointer, so
// it must outlive the page.
HRESULT RoutingPage_Add(LPFNADDPROPSHEETPAGE addPage, LPARAM sheetData, tROUTINGSHEETCONTEXT* context)
{
    if (!addPage)
        return E_FAIL;
    if (!g_page)
        g_page = new (std::nothrow) Page();
    if (!g_page)
        return E_FAIL;
    g_page->context = context;
    HMODULE module = YqFindResInstance(App_GetLanguage(), MAKEINTRESOURCEA(kDialog), MAKEINTRESOURCEA(5));
    PROPSHEETPAGEA page;
    memset(&page, 0, sizeof(page));
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_USETITLE;
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEA(kDialog);
    page.pszTitle = text(20290);
    page.pfnDlgProc = RoutingPage_DialogProc;
    // Comes back inside the page description at WM_INITDIALOG, where the dialog procedure takes
    // the context from it.
    page.lParam = reinterpret_cast<LPARAM>(context);
    HPROPSHEETPAGE handle = CreatePropertySheetPageA(&page);
    if (!handle)
        return E_FAIL;
    // Once accepted, the handle belongs to the sheet; a refused one must be destroyed here.
    if (!addPage(handle, sheetData)) {
        DestroyPropertySheetPage(handle);
        return E_FAIL;
    }
    return S_OK;
}

// Call this only after the dialog window is gone, because the window keeps a bare pointer to the
// page. Calling it with no page is harmless.
void RoutingPage_Free(void)
{
    delete g_page;
    g_page = nullptr;
}

const tPREFSPAGESOURCE* RoutingPage_PreferencesSource(void)
{
    // Static because the page keeps a pointer to it after the callback returns, and so that the
    // callbacks can use it without captures.
    static tROUTINGSHEETCONTEXT sheet;
    static const tPREFSPAGESOURCE source = {
        [](LPFNADDPROPSHEETPAGE addPage, LPARAM addData, tPREFS* working, void*) -> HRESULT {
            // Without a mixer manager there is nothing to route; S_FALSE is returned and no page
            // is added.
            if (!Engine_GetMixerManager())
                return S_FALSE;
            // Clears the flags left from an earlier opening before the new pointers are set.
            sheet = tROUTINGSHEETCONTEXT{};
            sheet.pWorking = working;
            sheet.pLive = &g_Prefs;
            return RoutingPage_Add(addPage, addData, &sheet);
        },
        [](void*) {
            // The page goes first, as its context points at the sheet data cleared next.
            RoutingPage_Free();
            sheet = tROUTINGSHEETCONTEXT{};
        },
        nullptr,
    };
    return &source;
}
