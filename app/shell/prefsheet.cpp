// prefsheet.cpp - the Preferences sheet: the General, Audio and Internal
// pages over one working copy of the preferences record, the pages other
// subsystems add, and applying the copy to the running program and the
// settings store.  UI thread.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "talunk.h"
#include "prefsprogram.h"
#include "talun/engine.h"
#include "talun/mainframe.h"
#include "prefsheet.h"
#include "spinfield.h"

namespace {

// Size of the page array in SheetContext. collectPage refuses a tenth page, so this has to grow if
// more pages are to fit on one sheet.
constexpr int kMaxPages = 9;
constexpr int kMaxSources = 4;
// Length of both kCheckRows_ and g_GeneralChecks, which are parallel: row n of the grid is entry n
// of each.
constexpr int kCheckRows = 11;
constexpr UINT kStringCaption = 57, kStringGeneral = 52, kStringAudio = 54, kStringInternal = 55;
constexpr UINT kStringBadFolder = 188, kStringEditorTitle = 191, kStringEditorFilter = 192;
// String id of language 0; the others follow in index order, so index 6 is string 1469.
constexpr UINT kStringFirstLanguage = 1463;
constexpr LONG kEditorMru = 200;

// The state the pages of one sheet share. Pages edit the working record and leave the live one
// alone until applyWorking runs. Prefs_Open keeps one on its stack for the length of the modal
// loop, and Prefs_CreateAudioPage puts one in a heap block that lives as long as its page.
struct SheetContext {
    tPREFS* working;
    // Movable block behind the working pointer. It stays locked while the sheet exists and is
    // unlocked and freed at the end of Prefs_Open; the separate Audio page leaves it null, since
    // its record sits inside its holder.
    HGLOBAL workingBlock;
    tPREFS* live;
    // Set while the working copy holds edits not yet applied. It belongs to the whole sheet,
    // unlike the sheet's own per-page mark, and is what lets one page apply the edits of the
    // others.
    LONG changed;
    LONG applied;
    // Asks the first page that initialises to centre the sheet, then is cleared. It stays 0 in the
    // context of a separate Audio page, so that page does not move the sheet that hosts it.
    LONG centreOnce;
    LONG initialised;
    // Allocated by copyInternalFields and freed by Prefs_Open after the sheet is gone, because the
    // grid of the Internal page is created over it. Null when the page was not asked for.
    _yqviewfield* internalFields;
    int internalCount;
    LONG audioChanged;
    HWND owner;
    HPROPSHEETPAGE audioPage;  // the Audio page of this sheet, shown or not yet
    PROPSHEETHEADERA header;
    HPROPSHEETPAGE pages[kMaxPages];
};

// ---- the General page's check list --------------------------------------------------

struct CheckRow {
    UINT label;
    // Byte offset of the switch within tPREFS. The field there must be as wide as a LONG, because
    // the grid and generalDefaults both handle it at that size.
    DWORD offset;
    WORD type;
};
// "Show logo splash screen" is on while the record's no-splash switch is off.
const CheckRow kCheckRows_[kCheckRows] = {
    {22020, offsetof(tPREFS, ReopenLastProject), YQVF_BOOL},
    {22021, offsetof(tPREFS, HideSplashOnStartup), YQVF_NOTBOOL},
    {22022, offsetof(tPREFS, ShowTipOfTheDayOnStartup), YQVF_BOOL},
    {22023, offsetof(tPREFS, ShowTakeNames), YQVF_BOOL},
    {22024, offsetof(tPREFS, DrawWaveforms), YQVF_BOOL},
    {22025, offsetof(tPREFS, AnimateVideoEvents), YQVF_BOOL},
    {22026, offsetof(tPREFS, DrawVideoFrameNums), YQVF_BOOL},
    {22027, offsetof(tPREFS, ShowPostRecordDialog), YQVF_BOOL},
    {22028, offsetof(tPREFS, UndoFxParameterChanges), YQVF_BOOL},
    {22039, offsetof(tPREFS, PromptToSaveVerezChunk), YQVF_BOOL},
    {22041, offsetof(tPREFS, PromptToUseVerezDispatch), YQVF_BOOL},
};
// Index of the UndoFxParameterChanges row in kCheckRows_, counted from 0. It must be adjusted when
// rows are inserted or reordered above it, or generalDefaults will skip the wrong switch.
constexpr int kUndoFxRow = 8;

// Grid descriptions of the check rows. Their label pointers lead into the g_checkLabels block, so
// the two are filled and cleared together.
_yqviewfield g_GeneralChecks[kCheckRows];
char* g_checkLabels = nullptr;  // one block of the eleven label texts
// Bytes per label, terminator included; eleven rows make a block of 1056 bytes.
constexpr int kLabelRoom = 96;

// ---- page sources ---------------------------------------------------------------------

SHORT (WINAPI* g_keyState)(int) = GetAsyncKeyState;

// Copies of the registered sources in order of registration, which is also the order in which
// their pages are added. Entries from g_sourceCount upward are stale or empty.
tPREFSPAGESOURCE g_sources[kMaxSources];
int g_sourceCount = 0;

// ---- languages --------------------------------------------------------------------------

const char* const kLanguageCodes[] = {"DEF", "ENU", "FRA", "ITA", "DEU", "ESP", "JPN"};
// Must match the length of kLanguageCodes. The position in that table is the value stored in
// LanguageIndex and the offset added to kStringFirstLanguage, so new codes belong at the end.
constexpr int kLanguageCount = 7;

// Builds the language file's path from the program's own: C:\App\prog.exe with index 2 becomes
// C:\App\prog.FRA. Indexes 0 and 1 are not sent here, as generalFillLanguages lists them without a
// file.
bool languageFileExists(int index)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof(path));
    path[sizeof(path) - 1] = 0;
    char* dot = strrchr(path, '.');
    char* slash = strrchr(path, '\\');
    // A dot that comes before the last backslash belongs to a folder name, as in C:\App.v2\prog,
    // so the extension is then appended at the end of the path instead of cutting the folder.
    if (!dot || (slash && dot < slash))
        dot = path + strlen(path);
    // The dot, three letters and the terminator need 5 bytes. With a 260 byte buffer the dot may
    // stand at offset 255 at the latest; beyond that the language counts as absent.
    if ((size_t)(dot - path) + 5 > sizeof(path))
        return false;
    snprintf(dot, 5, ".%s", kLanguageCodes[index]);
    return Path_Exists(path, FALSE) != FALSE;
}

// ---- the sheet ------------------------------------------------------------------------------

SheetContext* contextOf(HWND page) { return reinterpret_cast<SheetContext*>(GetWindowLongPtrA(page, DWLP_USER)); }

// Records the edit twice on purpose: the context's flag makes applyWorking do its work, and
// PSM_CHANGED makes the sheet enable its Apply button.
void markChanged(HWND page, SheetContext* c)
{
    c->changed = 1;
    SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
}

// The record folder a user typed: a drive root must hold some file, any
// other path must be an existing folder (a trailing "\" is dropped).
bool recordFolderValid(char* path)
{
    // An empty path is accepted as it stands and is not looked up on the disk.
    if (!path[0])
        return true;
    size_t n = strlen(path);
    // Matches "D:", "D:\" and "D:/". These must not reach the trimming below, since "D:" without
    // its backslash means the current folder of that drive and not its root.
    const bool root = (n == 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) || (n == 2 && path[1] == ':');
    if (root) {
        char probe[16];
        snprintf(probe, sizeof(probe), "%c:\\*.*", path[0]);
        return Path_Exists(probe, FALSE) != FALSE;
    }
    // Trims in place, so the shortened path is what gets applied and stored: "C:\Takes\\" becomes
    // "C:\Takes". Stopping at one character keeps a lone "\" from turning into an empty path.
    while (n > 1 && (path[n - 1] == '\\' || path[n - 1] == '/'))
        path[--n] = 0;
    return Path_Exists(path, TRUE) != FALSE;
}

// Writes the applied record to the settings store at once (the running
// mark stays set, as start-up left it).
void storeApplied()
{
    HYQMETRIC store = Settings_GetStore();
    if (!store)
        return;
    // Reads g_Prefs and not a context, so it must run after Prefs_ApplyChanges has copied the
    // working record there. Both kinds of context use g_Prefs as their live record.
    tPREFS copy = g_Prefs;
    Prefs_WriteStore(store, &copy);
    // Written after the record so that this value is the last one stored under its id.
    YqSetMetric(store, 10005, 1);
}

// The apply of the whole working copy, run by the first page that hears
// PSN_APPLY while the copy has changes.  FALSE when the record folder is
// refused: the sheet then shows the page that holds it.
bool applyWorking(HWND page, SheetContext* c)
{
    // The sheet sends PSN_APPLY to each page that has been created. The first one applies the
    // whole copy and clears the flag, and the later ones come through here with nothing left to
    // do.
    if (!c->changed)
        return true;
    // The folder is tested only when it differs from the live one. A record folder that was
    // accepted earlier and is now offline therefore does not block a change to some other setting.
    if (strcmp(c->working->RecordPath, c->live->RecordPath) != 0 && !recordFolderValid(c->working->RecordPath)) {
        HWND sheet = GetParent(page);
        // Brought forward once the sheet has finished refusing the apply.
        if (c->audioPage)
            PostMessageA(sheet, PSM_SETCURSEL, 0, (LPARAM)c->audioPage);
        YqMsgBoxId(App_GetLanguage(), sheet, MB_OK | MB_ICONINFORMATION, kStringBadFolder, c->working->RecordPath);
        return false;
    }
    Prefs_Validate(c->working);
    // Switches the running program over and copies the working record into the live one. The store
    // is written next, from that live record, and the flags are cleared last so that a refused
    // apply keeps its edits pending.
    Prefs_ApplyChanges(c->working, c->live);
    storeApplied();
    c->applied = 1;
    c->changed = 0;
    c->audioChanged = 0;
    return true;
}

// What every page does first: the context, the edit font, the sheet centred
// on its owner by the first page.
SheetContext* initPage(HWND page, LPARAM lParam, const int* edits, int editCount)
{
    // For a property page, the lParam of WM_INITDIALOG points to the page's PROPSHEETPAGE, and
    // that structure's own lParam is the context given at creation. Storing it in DWLP_USER is
    // what makes contextOf work for later messages.
    SheetContext* c = reinterpret_cast<SheetContext*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)c);
    for (int i = 0; i < editCount; ++i)
        if (HWND edit = GetDlgItem(page, edits[i]))
            YqSetEditCtrlFont(edit, nullptr);
    // Pages are created when they are first shown, so this runs for whichever page opens first.
    // Clearing the flag keeps the sheet from jumping back when the user moves it and then opens
    // another tab.
    if (c->centreOnce) {
        c->centreOnce = 0;
        YqWndCenter(GetParent(page), c->owner, nullptr, YQWC_PARENT | YQWC_UPPERTHIRD);
    }
    c->initialised = 1;
    return c;
}

// A grid in place of the page's group box 1005: same rectangle and place
// in the tab order.
HWND replaceGroupBox(HWND page, HWND (*create)(HWND, const RECT*, SheetContext*), SheetContext* c)
{
    // The group box in the dialog template is a placeholder for the grid's position. If the grid
    // cannot be created the box stays, and the function returns null.
    HWND group = GetDlgItem(page, IDC_PREFS_GROUP);
    if (!group)
        return nullptr;
    RECT r;
    GetWindowRect(group, &r);
    // Converts the two corners of the rectangle from screen to page coordinates, as the grid is
    // created as a child of the page.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    HWND grid = create(page, &r, c);
    if (grid) {
        // Inserting the grid directly behind the group box gives it the box's place in the tab
        // order, so this must come before the box is destroyed. Both carry the id IDC_PREFS_GROUP;
        // once the box is gone, GetDlgItem with that id finds the grid.
        SetWindowPos(grid, group, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        DestroyWindow(group);
    }
    return grid;
}

// ---- General page -----------------------------------------------------------------------------

void generalSelectLanguage(HWND page, SheetContext* c)
{
    HWND combo = GetDlgItem(page, IDC_PREFS_LANGUAGE);
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    LRESULT chosen = 0;
    for (LRESULT i = 0; i < n; ++i) {
        // The list may leave out languages without a file, so an item's position is not its
        // language index. The index is kept as item data; an error reads as -1 and is passed over.
        const LRESULT index = SendMessageA(combo, CB_GETITEMDATA, (WPARAM)i, 0);
        // Selects by the identifier text, not by LanguageIndex. When no listed language matches,
        // for instance because its file was removed, the first item is shown and the record keeps
        // its value.
        if (index >= 0 && index < kLanguageCount && !lstrcmpiA(kLanguageCodes[index], c->working->LanguageIdentifier))
            chosen = i;
    }
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)chosen, 0);
}

// Puts the working copy into the controls. The writes to the count field raise EN_CHANGE, but the
// handler compares the number with the record, so a refresh does not mark the page as changed.
void generalRefresh(HWND page, SheetContext* c)
{
    const tPREFS* p = c->working;
    CheckDlgButton(page, IDC_PREFS_RECENT, p->EnableRecentFilesMenu ? BST_CHECKED : BST_UNCHECKED);
    const int recentIds[] = {IDC_PREFS_RECENTCOUNT, IDC_PREFS_RECENTSPIN};
    YqDlgEnableControls(page, recentIds, 2, p->EnableRecentFilesMenu != 0);
    shell::show(page, IDC_PREFS_RECENTCOUNT, p->MaximumRecentFilesInMenu);
    SendDlgItemMessageA(page, IDC_PREFS_RECENTSPIN, YQCM_SETPOS, 0, p->MaximumRecentFilesInMenu);
    if (HWND list = GetDlgItem(page, IDC_PREFS_GROUP))
        InvalidateRect(list, nullptr, TRUE);
    generalSelectLanguage(page, c);
}

void generalFillLanguages(HWND page, SheetContext* c)
{
    HWND combo = GetDlgItem(page, IDC_PREFS_LANGUAGE);
    for (int i = 0; i < kLanguageCount; ++i) {
        // Entries 0 and 1 need no file beside the program, so they are listed regardless.
        if (i > 1 && !languageFileExists(i))
            continue;
        char name[64] = "";
        YqLoadString(App_GetLanguage(), kStringFirstLanguage + (UINT)i, name, sizeof(name));
        const LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
        if (item >= 0)
            SendMessageA(combo, CB_SETITEMDATA, (WPARAM)item, i);
    }
    // Two items mean that no further language file was found, so the label and the list are
    // hidden. One file, say for FRA, makes three items and keeps them visible.
    if (SendMessageA(combo, CB_GETCOUNT, 0, 0) <= 2) {
        const int ids[] = {IDC_PREFS_LANGLABEL, IDC_PREFS_LANGUAGE};
        YqDlgShowControls(page, ids, 2, FALSE);
    }
    generalSelectLanguage(page, c);
}

// Takes over the recent files switch and count. The check rows and the language are not read here
// because their handlers write to the working copy at once.
void generalRead(HWND page, SheetContext* c)
{
    tPREFS* p = c->working;
    p->EnableRecentFilesMenu = IsDlgButtonChecked(page, IDC_PREFS_RECENT) == BST_CHECKED;
    p->MaximumRecentFilesInMenu = shell::read(page, IDC_PREFS_RECENTCOUNT, p->MaximumRecentFilesInMenu, 1, 9);
}

// Creates the check list with the group box's id and over the working record, so it draws the
// current values whenever it is invalidated.
HWND createCheckList(HWND page, const RECT* r, SheetContext* c)
{
    return YqCheckList_Create(page, r, IDC_PREFS_GROUP, c->working, g_GeneralChecks, kCheckRows);
}

void generalFlip(HWND page, SheetContext* c, const tSPREADNOTIFY* n)
{
    // The row number is unsigned, so this one test also rejects a -1 before it is used as an
    // index.
    if (n->row >= (DWORD)kCheckRows)
        return;
    const _yqviewfield* f = &g_GeneralChecks[n->row];
    char text[16] = "";
    YqViewGetFieldText(text, sizeof(text), c->working, f);
    // Flipping through the field's text leaves the meaning to the row's type. The YQVF_NOTBOOL row
    // therefore needs no case of its own here, although its record value is the opposite of what
    // the list shows.
    if (YqViewSetFieldText(c->working, f, text[0] == 'T' ? "F" : "T")) {
        SendMessageA(n->hdr.hwndFrom, SPM_REDRAWCELL, n->row, n->column);
        markChanged(page, c);
    }
}

// Restores the check rows, except the one at kUndoFxRow, and the recent files settings. The
// language stays as chosen. Nothing reaches the live record until the user applies, so Cancel
// still undoes it.
void generalDefaults(HWND page, SheetContext* c)
{
    tPREFS* p = c->working;
    for (int row = 0; row < kCheckRows; ++row)
        if (row != kUndoFxRow)
            memcpy(reinterpret_cast<BYTE*>(p) + kCheckRows_[row].offset,
                   reinterpret_cast<const BYTE*>(&g_DefaultPrefs) + kCheckRows_[row].offset, sizeof(LONG));
    p->EnableRecentFilesMenu = g_DefaultPrefs.EnableRecentFilesMenu;
    p->MaximumRecentFilesInMenu = g_DefaultPrefs.MaximumRecentFilesInMenu;
    Prefs_ValidateRanges(p);
    generalRefresh(page, c);
    markChanged(page, c);
}

// The answer of a page to the sheet's notifications that all pages share.
BOOL answer(HWND page, LRESULT value)
{
    // A dialog procedure returns just whether it handled a message. The value meant for the sheet
    // has to go through DWLP_MSGRESULT, and TRUE tells the dialog manager to use it.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

// Drops the unapplied edits of the whole sheet. The pages hear PSN_RESET one after another and
// each repeats this, which gives the same record again.
void resetWorking(SheetContext* c)
{
    *c->working = *c->live;
    Prefs_Validate(c->working);
    c->changed = 0;
}

// The sheet's notifications as the General and Audio pages answer them:
// Reset takes the live record again, Apply reads the page and applies the
// working copy, leaving the page reads it, coming to it refreshes it.
typedef void (*PAGESTEP)(HWND page, SheetContext* c);
BOOL sheetNotice(HWND page, SheetContext* c, UINT code, PAGESTEP read, PAGESTEP refresh)
{
    switch (code) {
    case PSN_RESET:
        resetWorking(c);
        refresh(page, c);
        return answer(page, 0);
    case PSN_APPLY:
        if (c->changed) {
            // Reads the controls of this page before the copy is applied, so that a number still
            // standing in an edit field is included.
            read(page, c);
            if (!applyWorking(page, c))
                return answer(page, PSNRET_INVALID_NOCHANGEPAGE);
        }
        // Applying can alter the working copy: validation may correct a value, and
        // Prefs_ApplyChanges puts the old language back when the new one is refused. The controls
        // are refreshed to show what was really taken.
        refresh(page, c);
        return answer(page, PSNRET_NOERROR);
    case PSN_KILLACTIVE:
        // Text typed here is moved into the working copy before the tab changes, since another
        // page may run the apply. FALSE as the answer lets the user leave.
        read(page, c);
        return answer(page, FALSE);
    case PSN_SETACTIVE:
        refresh(page, c);
        return answer(page, 0);
    }
    return FALSE;
}

INT_PTR CALLBACK generalPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DWLP_USER is empty until initPage fills it, so messages that arrive earlier see a null
    // context; the cases below test for that.
    SheetContext* c = message == WM_INITDIALOG ? nullptr : contextOf(page);
    switch (message) {
    case WM_INITDIALOG: {
        const int edits[] = {IDC_PREFS_RECENTCOUNT};
        c = initPage(page, lParam, edits, 1);
        replaceGroupBox(page, createCheckList, c);
        shell::attach(page, IDC_PREFS_RECENTSPIN, IDC_PREFS_RECENTCOUNT, 1, 9);
        generalFillLanguages(page, c);
        generalRefresh(page, c);
        return TRUE;
    }
    case WM_VSCROLL:
        if (c && (HWND)lParam == GetDlgItem(page, IDC_PREFS_RECENTSPIN)) {
            const LONG before = c->working->MaximumRecentFilesInMenu;
            c->working->MaximumRecentFilesInMenu = shell::scroll(page, IDC_PREFS_RECENTSPIN, IDC_PREFS_RECENTCOUNT,
                                                                     wParam, before, 1, 9);
            if (c->working->MaximumRecentFilesInMenu != before)
                markChanged(page, c);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (!c)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_PREFS_RECENT:
            if (HIWORD(wParam) == BN_CLICKED) {
                // The count is read before the refresh, because EN_CHANGE does not store it and
                // generalRefresh writes the record's count back into the field. Without the read,
                // ticking the box would discard a number just typed.
                generalRead(page, c);
                generalRefresh(page, c);
                markChanged(page, c);
            }
            return TRUE;
        case IDC_PREFS_RECENTCOUNT:
            if (HIWORD(wParam) == EN_CHANGE) {
                // Passes the full LONG range, so what was typed is compared without the 1 to 9
                // limit and an odd entry still enables Apply. The number is not stored here;
                // generalRead does that, with the limit, when the page is left or applied.
                const LONG typed = shell::read(page, IDC_PREFS_RECENTCOUNT, c->working->MaximumRecentFilesInMenu,
                                                   LONG_MIN, LONG_MAX);
                if (typed != c->working->MaximumRecentFilesInMenu)
                    markChanged(page, c);
            }
            return TRUE;
        case IDC_PREFS_LANGUAGE:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                HWND combo = GetDlgItem(page, IDC_PREFS_LANGUAGE);
                const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
                const LRESULT index = item >= 0 ? SendMessageA(combo, CB_GETITEMDATA, (WPARAM)item, 0) : -1;
                if (index >= 0 && index < kLanguageCount) {
                    // The index and the identifier are written as a pair: Prefs_ApplyChanges looks
                    // at the index to detect a change, while the list is selected by the
                    // identifier.
                    c->working->LanguageIndex = (LONG)index;
                    lstrcpynA(c->working->LanguageIdentifier, kLanguageCodes[index],
                              sizeof(c->working->LanguageIdentifier));
                    markChanged(page, c);
                }
            }
            return TRUE;
        case IDC_PREFS_DEFAULTALL:
            if (HIWORD(wParam) == BN_CLICKED)
                generalDefaults(page, c);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (!c || !n)
            return FALSE;
        if (n->idFrom == IDC_PREFS_GROUP) {
            if (n->code == SPN_DBLCLK || n->code == SPN_BUTTONCLICK || n->code == SPN_BUTTONDRAGCLICK)
                generalFlip(page, c, reinterpret_cast<const tSPREADNOTIFY*>(n));
            return FALSE;
        }
        return sheetNotice(page, c, n->code, generalRead, generalRefresh);
    }
    }
    return FALSE;
}

// ---- Audio page ---------------------------------------------------------------------------------

constexpr LONGLONG kBufferStep = 100000;  // 10 ms in 100 ns units
// One millisecond in the same 100 ns units; fade lengths are stored in these units and shown in
// milliseconds.
constexpr LONGLONG kMillisecond = 10000;

// Converts a linear gain to tenths of a decibel: 0.5 gives 200 * log10(0.5) = -60.2, and so -60,
// or -6.0 dB.
LONG tenthsOfGain(float gain)
{
    if (gain == 1.0f)
        return 0;
    // Zero gain has no finite logarithm, so it is mapped to -72.0 dB, the same floor that is
    // passed to YqGetdBStringFixed.
    if (gain == 0.0f)
        return -720;
    double t = 200.0 * log10((double)gain);
    // The cast below truncates towards zero, and a gain that went through a float can come back as
    // -34.99999. The extra 0.1 brings it to -35.09999, so a stored -35 reads as -35 again and not
    // as -34.
    t += t < 0 ? -0.1 : 0.1;
    return (LONG)t;
}

// The inverse of tenthsOfGain: -60 gives 10 to the power -0.3, about 0.501. Zero is returned as
// exactly 1.0, which tenthsOfGain tests for by equality.
float gainOfTenths(LONG tenths) { return tenths == 0 ? 1.0f : (float)pow(10.0, tenths / 200.0); }

void audioRefresh(HWND page, SheetContext* c)
{
    const tPREFS* p = c->working;
    LONGLONG steps = p->PlaybackBuffering / kBufferStep;
    // Limits the slider position and its text to 0.01 to 2.00 seconds, without touching the
    // record. A buffering of 2500000 gives 25 steps and the text "0.25".
    steps = steps < 1 ? 1 : steps > 200 ? 200 : steps;
    SendDlgItemMessageA(page, IDC_PREFS_BUFFERING, TBM_SETPOS, TRUE, (LPARAM)steps);
    char text[32];
    snprintf(text, sizeof(text), "%.2f", (double)steps / 100.0);
    SetDlgItemTextA(page, IDC_PREFS_BUFFERTEXT, text);
    CheckDlgButton(page, IDC_PREFS_QUICKFADES, p->fQuickFades ? BST_CHECKED : BST_UNCHECKED);
    const int fadeIds[] = {IDC_PREFS_FADELENGTH, IDC_PREFS_FADESPIN};
    YqDlgEnableControls(page, fadeIds, 2, p->fQuickFades != 0);
    const LONG ms = (LONG)(p->QuickFadeLength / kMillisecond);
    shell::show(page, IDC_PREFS_FADELENGTH, ms);
    SendDlgItemMessageA(page, IDC_PREFS_FADESPIN, YQCM_SETPOS, 0, ms);
    const LONG tenths = tenthsOfGain(p->NormalizePeakLevel);
    SetDlgItemTextA(page, IDC_PREFS_NORMALIZE, YqGetdBStringFixed(tenths, 1, -720, TRUE));
    SendDlgItemMessageA(page, IDC_PREFS_NORMSPIN, YQCM_SETPOS, 0, tenths);
    SetDlgItemTextA(page, IDC_PREFS_EDITOR, p->SoundEditor);
}

LONG typedTenths(HWND page, LONG fallback)
{
    char text[64] = "";
    GetDlgItemTextA(page, IDC_PREFS_NORMALIZE, text, sizeof(text));
    LPSTR end = nullptr;
    const double db = YqTextToDoubleToken(text, &end);
    // When no number could be read from the text, the caller's current value stands, so an empty
    // field changes nothing.
    if (!end || end == text)
        return fallback;
    double t = db * 10.0;
    // Limits to -12.0 through 0 dB, then rounds to the nearest tenth: "-3.46" becomes -34.6, then
    // -35.1, and is cut to -35, while "-20" is held at -120.
    t = t < -120 ? -120 : t > 0 ? 0 : t;
    return (LONG)(t < 0 ? t - 0.5 : t + 0.5);
}

void storeTenths(SheetContext* c, LONG tenths)
{
    tenths = tenths < -120 ? -120 : tenths > 0 ? 0 : tenths;
    c->working->NormalizePeakLevel = gainOfTenths(tenths);
}

void audioRead(HWND page, SheetContext* c)
{
    tPREFS* p = c->working;
    p->fQuickFades = IsDlgButtonChecked(page, IDC_PREFS_QUICKFADES) == BST_CHECKED;
    const LONG ms = shell::read(page, IDC_PREFS_FADELENGTH, (LONG)(p->QuickFadeLength / kMillisecond), 1, 2000);
    // Writes back only when the shown milliseconds differ, which preserves a finer stored length.
    // 105000 units are shown as 10 ms and stay 105000 if the user leaves the field alone.
    if (ms != (LONG)(p->QuickFadeLength / kMillisecond))
        p->QuickFadeLength = (LONGLONG)ms * kMillisecond;
    const LONG before = tenthsOfGain(p->NormalizePeakLevel);
    const LONG tenths = typedTenths(page, before);
    // Compared in tenths for the same reason: a gain of exactly 0.5 is shown as -6.0, and storing
    // that unasked would turn it into about 0.501.
    if (tenths != before)
        storeTenths(c, tenths);
}

void audioChanged(HWND page, SheetContext* c)
{
    c->audioChanged = 1;
    markChanged(page, c);
}

// Besides the values audioRefresh displays, this restores the record folder, the default record
// port label and KeepStreamsOpen. Only the ranges are checked here; the folder is tested when the
// copy is applied.
void audioDefaults(HWND page, SheetContext* c)
{
    tPREFS* p = c->working;
    const tPREFS& d = g_DefaultPrefs;
    p->PlaybackBuffering = d.PlaybackBuffering;
    p->PlaybackBufferingCopy = d.PlaybackBufferingCopy;
    p->KeepStreamsOpen = d.KeepStreamsOpen;
    p->fQuickFades = d.fQuickFades;
    p->QuickFadeLength = d.QuickFadeLength;
    p->NormalizePeakLevel = d.NormalizePeakLevel;
    memcpy(p->SoundEditor, d.SoundEditor, sizeof(p->SoundEditor));
    memcpy(p->RecordPath, d.RecordPath, sizeof(p->RecordPath));
    memcpy(p->DefaultRecordPortLabel, d.DefaultRecordPortLabel, sizeof(p->DefaultRecordPortLabel));
    Prefs_ValidateRanges(p);
    audioRefresh(page, c);
    audioChanged(page, c);
}

void audioBrowse(HWND page, SheetContext* c)
{
    char filter[128] = "";
    YqLoadString(App_GetLanguage(), kStringEditorFilter, filter, sizeof(filter));
    // The open dialog expects the filter's parts to be separated by zero bytes, which a string
    // resource cannot conveniently hold, so the text uses tabs. The loop steps past a zero it has
    // just written and ends at the original terminator.
    for (char* t = filter; *t; ++t)
        if (*t == '\t')
            *t = 0;
    char title[96] = "";
    YqLoadString(App_GetLanguage(), kStringEditorTitle, title, sizeof(title));
    char file[MAX_PATH];
    lstrcpynA(file, c->working->SoundEditor, sizeof(file));
    int index = 1;
    if (YqFileOpenDlgMRU(page, title, file, sizeof(file), filter, &index, App_GetMetrics(), kEditorMru, 0, FALSE,
                         nullptr, nullptr, 0) == S_OK &&
        strcmp(file, c->working->SoundEditor) != 0) {
        lstrcpynA(c->working->SoundEditor, file, sizeof(c->working->SoundEditor));
        SetDlgItemTextA(page, IDC_PREFS_EDITOR, file);
        audioChanged(page, c);
    }
}

INT_PTR audioAdvanced(HWND page)
{
    IYQTransport* transport = Engine_GetTransport();
    if (!transport)
        return E_NOINTERFACE;
    IAudioClasses* classes = nullptr;
    HRESULT hr = transport->GetInterface(IID_IAudioClasses, reinterpret_cast<void**>(&classes));
    // A success code with a null pointer is treated as a missing interface, so the call below has
    // an object to work on.
    if (FAILED(hr) || !classes)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = classes->ShowPropertySheet(page);
    classes->Release();
    return hr;
}

INT_PTR CALLBACK audioPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* c = message == WM_INITDIALOG ? nullptr : contextOf(page);
    switch (message) {
    case WM_INITDIALOG: {
        const int edits[] = {IDC_PREFS_FADELENGTH, IDC_PREFS_NORMALIZE};
        c = initPage(page, lParam, edits, 2);
        HWND bar = GetDlgItem(page, IDC_PREFS_BUFFERING);
        // The range has to be set before audioRefresh sets the position: a trackbar starts with 0
        // to 100 and would hold a buffering of 150 steps at 100. No redraw is asked for, since
        // setting the position does that.
        SendMessageA(bar, TBM_SETRANGE, FALSE, MAKELPARAM(1, 200));
        SendMessageA(bar, TBM_SETLINESIZE, 0, 1);
        SendMessageA(bar, TBM_SETPAGESIZE, 0, 5);
        shell::attach(page, IDC_PREFS_FADESPIN, IDC_PREFS_FADELENGTH, 1, 2000);
        shell::attach(page, IDC_PREFS_NORMSPIN, IDC_PREFS_NORMALIZE, -120, 0);
        audioRefresh(page, c);
        return TRUE;
    }
    case WM_HSCROLL:
        if (c && (HWND)lParam == GetDlgItem(page, IDC_PREFS_BUFFERING)) {
            // The position is asked from the control, because wParam carries it only for some of
            // the scroll codes.
            const LONGLONG steps = SendMessageA((HWND)lParam, TBM_GETPOS, 0, 0);
            const LONGLONG time = steps * kBufferStep;
            // The two buffering fields are kept equal, and a difference in either one counts as a
            // change. Messages that leave the position where it was, such as the end of a drag, do
            // not mark the page.
            if (time != c->working->PlaybackBuffering || time != c->working->PlaybackBufferingCopy) {
                c->working->PlaybackBuffering = time;
                c->working->PlaybackBufferingCopy = time;
                audioChanged(page, c);
            }
            char text[32];
            snprintf(text, sizeof(text), "%.2f", (double)steps / 100.0);
            SetDlgItemTextA(page, IDC_PREFS_BUFFERTEXT, text);
            return TRUE;
        }
        return FALSE;
    case WM_VSCROLL:
        if (!c)
            return FALSE;
        if ((HWND)lParam == GetDlgItem(page, IDC_PREFS_FADESPIN)) {
            const LONG before = (LONG)(c->working->QuickFadeLength / kMillisecond);
            const LONG ms = shell::scroll(page, IDC_PREFS_FADESPIN, IDC_PREFS_FADELENGTH, wParam, before, 1, 2000);
            if (ms != before) {
                c->working->QuickFadeLength = (LONGLONG)ms * kMillisecond;
                audioChanged(page, c);
            }
            return TRUE;
        }
        if ((HWND)lParam == GetDlgItem(page, IDC_PREFS_NORMSPIN)) {
            const LONG before = tenthsOfGain(c->working->NormalizePeakLevel);
            LONG value = before;
            const WORD code = LOWORD(wParam);
            // The normalise field is stored when it loses the focus, so a freshly typed level may
            // not be in the record yet. On these two codes the spin starts from the text; on the
            // others it goes on from the stored level.
            if (code == YQSB_ENDSCROLL || code == YQSB_PRESS)
                value = typedTenths(page, before);
            LONG next = Spinner_DefScrollProc(WM_VSCROLL, wParam, (HWND)lParam, 1, 2, (int)value);
            next = next < -120 ? -120 : next > 0 ? 0 : next;
            // Compared with the stored level and not with the starting value, so a typed level
            // that the spin did not move is still taken over.
            if (next != before) {
                storeTenths(c, next);
                audioChanged(page, c);
            }
            SetDlgItemTextA(page, IDC_PREFS_NORMALIZE, YqGetdBStringFixed(next, 1, -720, TRUE));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (!c)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_PREFS_QUICKFADES:
            if (HIWORD(wParam) == BN_CLICKED) {
                c->working->fQuickFades = IsDlgButtonChecked(page, IDC_PREFS_QUICKFADES) == BST_CHECKED;
                const int fadeIds[] = {IDC_PREFS_FADELENGTH, IDC_PREFS_FADESPIN};
                YqDlgEnableControls(page, fadeIds, 2, c->working->fQuickFades != 0);
                audioChanged(page, c);
            }
            return TRUE;
        case IDC_PREFS_FADELENGTH:
            if (HIWORD(wParam) == EN_CHANGE) {
                // The length is stored while the user types, but the field is not rewritten, which
                // would disturb the caret in the middle of a number.
                const LONG before = (LONG)(c->working->QuickFadeLength / kMillisecond);
                const LONG ms = shell::read(page, IDC_PREFS_FADELENGTH, before, 1, 2000);
                if (ms != before) {
                    c->working->QuickFadeLength = (LONGLONG)ms * kMillisecond;
                    audioChanged(page, c);
                }
            }
            return TRUE;
        case IDC_PREFS_NORMALIZE:
            // Waits for the focus to leave, because half-typed text such as "-" or "-1." is not
            // yet the level the user means. The field is then rewritten in the standard form,
            // which also shows the effect of the limits.
            if (HIWORD(wParam) == EN_KILLFOCUS) {
                const LONG before = tenthsOfGain(c->working->NormalizePeakLevel);
                const LONG tenths = typedTenths(page, before);
                if (tenths != before) {
                    storeTenths(c, tenths);
                    audioChanged(page, c);
                }
                SetDlgItemTextA(page, IDC_PREFS_NORMALIZE,
                                YqGetdBStringFixed(tenthsOfGain(c->working->NormalizePeakLevel), 1, -720, TRUE));
            }
            return TRUE;
        case IDC_PREFS_BROWSE:
            if (HIWORD(wParam) == BN_CLICKED)
                audioBrowse(page, c);
            return TRUE;
        case IDC_PREFS_ADVANCED:
            if (HIWORD(wParam) == BN_CLICKED)
                SetWindowLongPtrA(page, DWLP_MSGRESULT, audioAdvanced(page));
            return TRUE;
        case IDC_PREFS_DEFAULTALL:
            if (HIWORD(wParam) == BN_CLICKED)
                audioDefaults(page, c);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (!c || !n)
            return FALSE;
        return sheetNotice(page, c, n->code, audioRead, audioRefresh);
    }
    }
    return FALSE;
}

// ---- Internal page ------------------------------------------------------------------------------

HWND createFieldGrid(HWND page, const RECT* r, SheetContext* c)
{
    return YqViewField_CreateSpread(page, r, IDC_PREFS_GROUP, c->working, &g_DefaultPrefs, c->internalFields,
                                    c->internalCount);
}

INT_PTR CALLBACK internalPageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    SheetContext* c = message == WM_INITDIALOG ? nullptr : contextOf(page);
    if (message == WM_INITDIALOG) {
        c = initPage(page, lParam, nullptr, 0);
        replaceGroupBox(page, createFieldGrid, c);
        return TRUE;
    }
    if (message != WM_NOTIFY || !c)
        return FALSE;
    const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
    HWND grid = GetDlgItem(page, IDC_PREFS_GROUP);
    if (n->idFrom == IDC_PREFS_GROUP) {
        if (n->code == SPN_CELLEDITED) {
            // Marks the copy as changed first, then corrects the ranges. The whole grid is
            // redrawn, as the check may alter more than the edited cell.
            c->changed = 1;
            // The ranges only: a typed folder is judged when it is applied.
            Prefs_ValidateRanges(c->working);
            SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
            InvalidateRect(grid, nullptr, FALSE);
        } else if (n->code == SPN_DBLCLK) {
            SendMessageA(grid, SPM_BEGINEDIT, 0, 0);
        }
        return FALSE;
    }
    switch (n->code) {
    case PSN_APPLY:
        // A cell still open for editing is closed before the apply. applyWorking does nothing
        // while the changed flag is clear, and for an edit on this page the flag is set by
        // SPN_CELLEDITED.
        SendMessageA(grid, SPM_ENDEDIT, 0, 0);
        if (!applyWorking(page, c))
            return answer(page, PSNRET_INVALID_NOCHANGEPAGE);
        InvalidateRect(grid, nullptr, FALSE);
        return answer(page, PSNRET_NOERROR);
    case PSN_KILLACTIVE:
        // Closes an open cell before the tab changes, so that an edit is not left pending on a
        // hidden page.
        SendMessageA(grid, SPM_ENDEDIT, 0, 0);
        return answer(page, FALSE);
    case PSN_RESET:
        resetWorking(c);
        InvalidateRect(grid, nullptr, FALSE);
        return answer(page, 0);
    case PSN_SETACTIVE:
        InvalidateRect(grid, nullptr, FALSE);
        return answer(page, 0);
    }
    return FALSE;
}

// The labelled rows of the settings table, separators included, for the
// Internal page; the row types are the grid's field types.
bool copyInternalFields(SheetContext* c)
{
    int count = 0;
    for (const YQPREFFIELD& f : g_PrefFields)
        count += f.label != nullptr;
    if (!count)
        return false;
    c->internalFields = static_cast<_yqviewfield*>(GlobalAlloc(GPTR, sizeof(_yqviewfield) * (SIZE_T)count));
    if (!c->internalFields)
        return false;
    int i = 0;
    for (const YQPREFFIELD& f : g_PrefFields) {
        if (!f.label)
            continue;
        _yqviewfield& v = c->internalFields[i++];
        v.label = f.label;
        v.offset = f.offset;
        v.size = f.size;
        // Keeps the low byte of the type, which is the part the grid takes as its field type, and
        // drops the higher bits.
        v.type = (WORD)(f.type & 0xFF);
    }
    c->internalCount = count;
    return true;
}

// ---- running the sheet ----------------------------------------------------------------------

BOOL CALLBACK collectPage(HPROPSHEETPAGE page, LPARAM data)
{
    auto* c = reinterpret_cast<SheetContext*>(data);
    if (!page || c->header.nPages >= (UINT)kMaxPages)
        return FALSE;  // the page array is full: the adder destroys the page
    c->pages[c->header.nPages++] = page;
    return TRUE;
}

// Creates one of this program's own pages over the sheet's context. If the dialog template or the
// page cannot be had, the sheet opens without it. titleText is a buffer of the caller and has to
// outlive the sheet.
void addDialogPage(SheetContext* c, UINT dialog, UINT title, DLGPROC proc, char* titleText, int titleSize)
{
    YqLoadString(App_GetLanguage(), title, titleText, titleSize);
    PROPSHEETPAGEA psp{};
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_USETITLE;
    psp.hInstance = YqFindResInstance(App_GetLanguage(), MAKEINTRESOURCEA(dialog), RT_DIALOG);
    psp.pszTemplate = MAKEINTRESOURCEA(dialog);
    psp.pszTitle = titleText;
    psp.pfnDlgProc = proc;
    psp.lParam = (LPARAM)c;
    if (!psp.hInstance)
        return;
    HPROPSHEETPAGE page = CreatePropertySheetPageA(&psp);
    if (!page)
        return;
    if (!collectPage(page, (LPARAM)c))
        DestroyPropertySheetPage(page);
    else if (dialog == IDD_PREFS_AUDIO)
        c->audioPage = page;
}

}  // namespace

// Copies the record, so the caller need not keep it, though its context must stay valid for as
// long as it is registered. FALSE without an add function or when four sources are registered; a
// source added twice is called twice.
BOOL Prefs_AddPageSource(const tPREFSPAGESOURCE* source)
{
    if (!source || !source->add || g_sourceCount >= kMaxSources)
        return FALSE;
    g_sources[g_sourceCount++] = *source;
    return TRUE;
}

// Removes the entries that use this function, whatever their context, and closes the gaps in
// order: A, B, A without A leaves B alone.
void Prefs_RemovePageSource(HRESULT (*add)(LPFNADDPROPSHEETPAGE, LPARAM, tPREFS*, void*))
{
    int kept = 0;
    for (int i = 0; i < g_sourceCount; ++i)
        if (g_sources[i].add != add)
            g_sources[kept++] = g_sources[i];
    g_sourceCount = kept;
}

void Prefs_SetKeyStateSource(SHORT (WINAPI* keyState)(int))
{
    // Null brings back GetAsyncKeyState, so the pointer can be called without a test.
    g_keyState = keyState ? keyState : GetAsyncKeyState;
}

BOOL Prefs_LoadCheckLabels(void)
{
    // Labels already loaded are kept, so texts in another language appear only after
    // Prefs_FreeCheckLabels and a new load.
    if (g_checkLabels)
        return TRUE;
    g_checkLabels = static_cast<char*>(GlobalAlloc(GPTR, (SIZE_T)kCheckRows * kLabelRoom));
    if (!g_checkLabels)
        return FALSE;
    for (int row = 0; row < kCheckRows; ++row) {
        // Each row has a fixed slot in the block; row 2 starts at byte 192.
        char* label = g_checkLabels + row * kLabelRoom;
        YqLoadString(App_GetLanguage(), kCheckRows_[row].label, label, kLabelRoom);
        _yqviewfield& f = g_GeneralChecks[row];
        f.label = label;
        f.offset = kCheckRows_[row].offset;
        f.size = sizeof(LONG);
        f.type = kCheckRows_[row].type;
    }
    return TRUE;
}

void Prefs_FreeCheckLabels(void)
{
    if (g_checkLabels)
        GlobalFree(g_checkLabels);
    g_checkLabels = nullptr;
    // The cleared rows must not keep label pointers into the block that was just freed.
    memset(g_GeneralChecks, 0, sizeof(g_GeneralChecks));
}

// Gives the Audio page to another sheet through that sheet's add function. Returns 0 once the page
// has been accepted, otherwise an error code with the page and its memory released.
HRESULT Prefs_CreateAudioPage(LPFNADDPROPSHEETPAGE addPage, LPARAM addData, void* reserved)
{
    (void)reserved;
    // The page of another sheet keeps a context of its own for as long as
    // the page lives; it edits a working copy of the live record.
    struct AudioPageHolder {
        // Must stay the first member: the release callback receives the context's address and
        // frees it as the address of the whole block.
        SheetContext context;
        tPREFS working;
        char title[32];
    };
    // The block is zeroed, so the context starts with no changes, no centring and no Audio page
    // handle; a refused record folder then brings up the message without switching tabs.
    auto* holder = static_cast<AudioPageHolder*>(GlobalAlloc(GPTR, sizeof(AudioPageHolder)));
    if (!holder)
        return 0x8004E00F;
    holder->working = g_Prefs;
    holder->context.working = &holder->working;
    holder->context.live = &g_Prefs;
    YqLoadString(App_GetLanguage(), kStringAudio, holder->title, sizeof(holder->title));
    PROPSHEETPAGEA psp{};
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    psp.hInstance = YqFindResInstance(App_GetLanguage(), MAKEINTRESOURCEA(IDD_PREFS_AUDIO), RT_DIALOG);
    psp.pszTemplate = MAKEINTRESOURCEA(IDD_PREFS_AUDIO);
    psp.pszTitle = holder->title;
    psp.pfnDlgProc = audioPageProc;
    psp.lParam = (LPARAM)&holder->context;
    psp.pfnCallback = [](HWND, UINT message, LPPROPSHEETPAGEA page) -> UINT {
        // The page's release is the one point where the holder is freed after creation has
        // succeeded, whether the sheet closes or the page is destroyed unused. Returning 1 allows
        // the page to be created on PSPCB_CREATE.
        if (message == PSPCB_RELEASE && page)
            GlobalFree(reinterpret_cast<void*>(page->lParam));  // the holder starts with the context
        return 1;
    };
    HPROPSHEETPAGE page = psp.hInstance ? CreatePropertySheetPageA(&psp) : nullptr;
    if (!page) {
        // No page exists to release the holder, so it is freed by hand.
        GlobalFree(holder);
        return 0x8004E00F;
    }
    if (!addPage || !addPage(page, addData)) {
        // Destroying the page runs the release callback, which frees the holder; freeing it here
        // as well would be a double free.
        DestroyPropertySheetPage(page);
        return 0x8004E00F;
    }
    return 0;
}

// Runs the Preferences sheet until it closes. Returns 0 when the labels or the working record
// could not be allocated, and 1 otherwise, whether or not the user applied something.
int Prefs_Open(HWND owner)
{
    // The high bit tells whether Shift is down at this moment, so it is sampled before anything
    // else. Holding Shift while opening the sheet adds the Internal page.
    const bool withInternal = (g_keyState(VK_SHIFT) & 0x8000) != 0;
    if (!Prefs_LoadCheckLabels())
        return 0;
    // The pages hold pointers to this local structure, so the sheet has to be destroyed before the
    // function returns.
    SheetContext c{};
    c.workingBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(tPREFS));
    c.working = c.workingBlock ? static_cast<tPREFS*>(GlobalLock(c.workingBlock)) : nullptr;
    if (!c.working) {
        if (c.workingBlock)
            GlobalFree(c.workingBlock);
        return 0;
    }
    c.live = &g_Prefs;
    *c.working = g_Prefs;
    // The pages start from a validated copy; the live record itself is not corrected by opening
    // the sheet.
    Prefs_Validate(c.working);
    c.centreOnce = 1;
    c.owner = owner;
    bool internalPage = withInternal && copyInternalFields(&c);

    char caption[64] = "", generalTitle[32] = "", audioTitle[32] = "", internalTitle[32] = "";
    YqLoadString(App_GetLanguage(), kStringCaption, caption, sizeof(caption));
    c.header.dwSize = sizeof(c.header);
    c.header.dwFlags = PSH_MODELESS | PSH_USEPAGELANG;
    c.header.hwndParent = owner;
    c.header.hInstance = App_GetInstance();
    c.header.pszCaption = caption;
    c.header.phpage = c.pages;

    // The tabs appear in the order of these calls: General, the other sources, Audio, the
    // transport's pages, Internal. When the array fills up, the pages added last are the ones left
    // out.
    addDialogPage(&c, IDD_PREFS_GENERAL, kStringGeneral, generalPageProc, generalTitle, sizeof(generalTitle));
    // The pages of other subsystems (the mixer's routing page among them,
    // which its source adds only while the program has a mixer manager).
    for (int i = 0; i < g_sourceCount; ++i)
        g_sources[i].add(collectPage, (LPARAM)&c, c.working, g_sources[i].context);
    // The Audio page of this sheet shares the sheet's context.
    addDialogPage(&c, IDD_PREFS_AUDIO, kStringAudio, audioPageProc, audioTitle, sizeof(audioTitle));
    if (IYQTransport* transport = Engine_GetTransport())
        transport->AddPropertyPages(collectPage, (LPARAM)&c, 64);
    if (internalPage)
        addDialogPage(&c, IDD_PREFS_INTERNAL, kStringInternal, internalPageProc, internalTitle, sizeof(internalTitle));

    // Taken before the sheet exists, because creating it moves the focus; the popup loop is given
    // this window.
    HWND focus = GetFocus();
    HWND sheet = c.header.nPages ? (HWND)PropertySheetA(&c.header) : nullptr;
    // PropertySheetA reports a failure as -1, and with no pages collected it is not called at all.
    if (sheet && sheet != (HWND)(INT_PTR)-1) {
        // The loop's private protocol is the sheet's own: it offers the
        // sheet every message (PSM_ISDIALOGMESSAGE) and runs while the
        // sheet has a current page (PSM_GETCURRENTPAGEHWND).
        static_assert(UM_POPUPMESSAGE == PSM_ISDIALOGMESSAGE && UM_POPUPRUNNING == PSM_GETCURRENTPAGEHWND,
                      "the popup loop speaks the property sheet's messages");
        ModalLoop_RunPopup(sheet, FALSE, TRUE, nullptr, nullptr, focus);
        // The loop refuses to run inside another popup: nothing stays open.
        if (IsWindow(sheet))
            DestroyWindow(sheet);
    } else {
        for (UINT i = 0; i < c.header.nPages; ++i)
            DestroyPropertySheetPage(c.pages[i]);
    }
    // The sources are released after the sheet is gone but before the working record is freed,
    // since their pages were given a pointer to that record.
    for (int i = 0; i < g_sourceCount; ++i)
        if (g_sources[i].release)
            g_sources[i].release(g_sources[i].context);
    if (c.internalFields)
        GlobalFree(c.internalFields);
    GlobalUnlock(c.workingBlock);
    GlobalFree(c.workingBlock);
    return 1;
}
