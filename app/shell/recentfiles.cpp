// recentfiles.cpp - the recent-files list of the File menu: kept in the
// settings (text setting 1000 + 2i holds entry i's path, binary setting
// 1001 + 2i its tag), never more entries than the preferences' maximum,
// the most recent first.  UI thread.
#include <stdio.h>
#include <string.h>
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "recentfiles.h"

namespace {

// Keeps a list of paths in one locked global memory block and mirrors it as numbered items at the
// end of the frame's first submenu. Load allocates the block and fills it from the settings, Add
// and Remove change block and menu together, and Save writes the entries back and frees the block.
// Add, Remove and Find therefore find nothing to work on before a Load or after a Save. Item i of
// the menu has the command YQRECENT_FIRSTITEM + i, so ids follow list positions, not paths.
YQRECENTFILES g_recent = {};

// Gives null for a null frame or one without a menu; callers then skip the menu work but still
// change the list.
HMENU fileMenu(HWND frame)
{
    HMENU menu = frame ? GetMenu(frame) : nullptr;
    return menu ? GetSubMenu(menu, 0) : nullptr;
}

void freeBlock(YQRECENTFILES* r)
{
    if (r->hBlock) {
        GlobalUnlock(r->hBlock);
        GlobalFree(r->hBlock);
    }
    r->hBlock = nullptr;
    r->pEntries = nullptr;
    r->cEntries = 0;
}

void setItemText(HMENU menu, LONG i, const YQRECENTFILES* r)
{
    char text[280];
    // The limit of 270 leaves out the terminator, so up to 271 of the 280 bytes are written.
    RecentFiles_FormatItem((UINT)(i + 1), r->pEntries[i].szPath, text, 270, r->fFullPaths);
    ModifyMenuA(menu, YQRECENT_FIRSTITEM + i, MF_BYCOMMAND | MF_STRING, YQRECENT_FIRSTITEM + i, text);
}

void appendItem(HMENU menu, LONG i, const YQRECENTFILES* r)
{
    if (!menu)
        return;
    if (i == 0)
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, YQRECENT_FIRSTITEM + i, "");
    setItemText(menu, i, r);
}

// Removes a separator left at the end of the menu.
void trimSeparator(HMENU menu)
{
    const int n = menu ? GetMenuItemCount(menu) : 0;
    if (n > 0 && (GetMenuState(menu, n - 1, MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(menu, n - 1, MF_BYPOSITION);
}

}  // namespace

YQRECENTFILES* RecentFiles_Get(void) { return &g_recent; }

// Builds the text in a local buffer, then cuts it to maximum characters; text must have room for
// maximum + 1 bytes. Number 3 with "C:\a\R&B.wav" and short names gives "&3 R&&B.wav": the first &
// marks the digit as the menu key, and the doubled one shows as a plain &.
int RecentFiles_FormatItem(UINT number, LPCSTR path, LPSTR text, int maximum, BOOL fullPaths)
{
    if (!text || maximum <= 0)
        return 0;
    char out[1024];
    int n = snprintf(out, sizeof(out), "&%u ", number);
    const char* shown = path ? path : "";
    if (!fullPaths) {
        const char* slash = strrchr(shown, '\\');
        const char* colon = strrchr(shown, ':');
        if (colon > slash)
            slash = colon;
        if (slash)
            shown = slash + 1;
    }
    // One pass may write two characters. The last pass can start at n = 1021 and end at 1023,
    // which still leaves a byte for the terminator.
    for (const char* p = shown; *p && n < (int)sizeof(out) - 2; ++p) {
        if (*p == '&')
            out[n++] = '&';
        out[n++] = *p;
    }
    out[n] = 0;
    lstrcpynA(text, out, maximum + 1 < (int)sizeof(out) ? maximum + 1 : (int)sizeof(out));
    return (int)strlen(text);
}

HRESULT RecentFiles_Load(HWND frame, YQRECENTFILES* r)
{
    freeBlock(r);
    r->fEnabled = g_Prefs.EnableRecentFilesMenu != 0;
    r->fFullPaths = g_Prefs.ShowFullPathsForRecentFiles != 0;
    r->cMaximum = g_Prefs.MaximumRecentFilesInMenu;
    if (r->cMaximum < 1)
        r->cMaximum = 1;
    if (r->cMaximum > YQRECENT_MAXSTORED)
        r->cMaximum = YQRECENT_MAXSTORED;
    // With the menu switched off no block exists, so a later Save leaves the stored entries
    // untouched.
    if (!r->fEnabled)
        return S_OK;
    r->hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)r->cMaximum * sizeof(YQRECENTENTRY));
    r->pEntries = r->hBlock ? static_cast<YQRECENTENTRY*>(GlobalLock(r->hBlock)) : nullptr;
    if (!r->pEntries) {
        freeBlock(r);
        r->fEnabled = FALSE;
        return E_OUTOFMEMORY;
    }
    HYQMETRIC store = Settings_GetStore();
    HMENU menu = fileMenu(frame);
    // Never more entries than the block holds, whatever the store has.
    for (LONG i = 0; store && i < r->cMaximum; ++i) {
        DWORD tag = 0;
        // The first missing or foreign tag ends the list, so entries stored after a gap are not
        // loaded. Entry 2, for example, needs its tag in setting 1005 and its path in 1004.
        if (YqGetMetricBinary(store, YQRECENT_FIRSTSETTING + 1 + 2 * i, &tag, sizeof(tag)) != sizeof(tag) ||
            tag != YQRECENT_TAG)
            break;
        YQRECENTENTRY& e = r->pEntries[i];
        YqGetMetricStringEx(store, YQRECENT_FIRSTSETTING + 2 * i, e.szPath, sizeof(e.szPath), "", TRUE);
        e.szPath[sizeof(e.szPath) - 1] = 0;
        if (!e.szPath[0])
            break;
        e.dwTag = YQRECENT_TAG;
        r->cEntries = i + 1;
        appendItem(menu, i, r);
    }
    return S_OK;
}

// With three entries, settings 1000 to 1005 are written and 1006 to 1039 deleted. Deleting the
// rest keeps the next Load from picking up old entries.
HRESULT RecentFiles_Save(YQRECENTFILES* r)
{
    HYQMETRIC store = Settings_GetStore();
    if (store && r->pEntries) {
        for (LONG i = 0; i < YQRECENT_MAXSTORED; ++i) {
            const LONG path = YQRECENT_FIRSTSETTING + 2 * i;
            if (i < r->cEntries) {
                const DWORD tag = YQRECENT_TAG;
                YqSetMetricString(store, path, r->pEntries[i].szPath);
                YqSetMetricBinary(store, path + 1, &tag, sizeof(tag));
            } else {
                YqDeleteMetric(store, path, YQMETRIC_STRING);
                YqDeleteMetric(store, path + 1, YQMETRIC_BINARY);
            }
        }
    }
    freeBlock(r);
    return S_OK;
}

// Compares whole paths byte for byte, so two spellings that differ in case are two entries.
HRESULT RecentFiles_Find(LPCSTR path, LONG* index, YQRECENTFILES* r)
{
    if (index)
        *index = -1;
    if (!path || !r->pEntries)
        return E_FAIL;
    for (LONG i = 0; i < r->cEntries; ++i)
        if (!strcmp(r->pEntries[i].szPath, path)) {
            if (index)
                *index = i;
            return S_OK;
        }
    return E_FAIL;
}

// A path already in the list keeps its place and gives S_FALSE.
HRESULT RecentFiles_Add(HWND frame, LPCSTR path, YQRECENTFILES* r)
{
    if (!r->fEnabled || !r->pEntries || !path || !*path)
        return S_FALSE;
    if (RecentFiles_Find(path, nullptr, r) == S_OK)
        return S_FALSE;
    HMENU menu = fileMenu(frame);
    if (r->cEntries < r->cMaximum) {
        if (menu) {
            if (r->cEntries == 0)
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, YQRECENT_FIRSTITEM + r->cEntries, "");
        }
        // Below the maximum the count grows before the shift, so the last entry moves into the new
        // slot. At the maximum it stays: with 4 of 4 entries, three are moved and the oldest is
        // overwritten.
        ++r->cEntries;
    }
    memmove(&r->pEntries[1], &r->pEntries[0], (size_t)(r->cEntries - 1) * sizeof(YQRECENTENTRY));
    r->pEntries[0].dwTag = YQRECENT_TAG;
    lstrcpynA(r->pEntries[0].szPath, path, sizeof(r->pEntries[0].szPath));
    for (LONG i = 0; menu && i < r->cEntries; ++i)
        setItemText(menu, i, r);
    return S_OK;
}

HRESULT RecentFiles_Remove(HWND frame, LPCSTR path, YQRECENTFILES* r)
{
    if (!r->fEnabled || !r->pEntries || !r->cEntries)
        return S_FALSE;
    LONG at = -1;
    if (RecentFiles_Find(path, &at, r) != S_OK)
        return E_FAIL;
    HMENU menu = fileMenu(frame);
    // Positions shift from here on, so these items are deleted while cEntries still has its old
    // value, then appended again with new numbers and ids.
    for (LONG i = at; menu && i < r->cEntries; ++i)
        DeleteMenu(menu, YQRECENT_FIRSTITEM + i, MF_BYCOMMAND);
    memmove(&r->pEntries[at], &r->pEntries[at + 1], (size_t)(r->cEntries - at - 1) * sizeof(YQRECENTENTRY));
    --r->cEntries;
    memset(&r->pEntries[r->cEntries], 0, sizeof(YQRECENTENTRY));
    for (LONG i = at; menu && i < r->cEntries; ++i) {
        AppendMenuA(menu, MF_STRING, YQRECENT_FIRSTITEM + i, "");
        setItemText(menu, i, r);
    }
    if (r->cEntries == 0)
        trimSeparator(menu);
    return S_OK;
}
