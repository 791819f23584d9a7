// recentfiles.h - the recent files of the File menu, kept in the settings.
//
// Threads: UI thread only; no locks.
#pragma once
#include "talunk.h"

/* Recent files of the File menu: entry i is stored as text setting
 * 1000 + 2i (the path) and binary setting 1001 + 2i (the tag 400). */
#define YQRECENT_FIRSTSETTING 1000
#define YQRECENT_TAG          400
#define YQRECENT_FIRSTITEM    40118
#define YQRECENT_MAXSTORED    20   /* settings 1000 to 1039 */

typedef struct YQRECENTENTRY {
    DWORD dwTag;
    char  szPath[MAX_PATH];
} YQRECENTENTRY;
static_assert(sizeof(YQRECENTENTRY) == 264, "recent-file entry size");

typedef struct YQRECENTFILES {
    BOOL           fEnabled;
    BOOL           fFullPaths;
    LONG           cMaximum;
    LONG           cEntries;
    HGLOBAL        hBlock;
    YQRECENTENTRY* pEntries;   /* cMaximum entries, the most recent first */
} YQRECENTFILES;

/* Loads the list from the settings (with the preferences' flags and
 * maximum) and puts its items into the frame's File menu (frame may be null). */
HRESULT RecentFiles_Load(HWND frame, YQRECENTFILES* recent);
/* Writes the entries and deletes every stored entry beyond them; frees the block. */
HRESULT RecentFiles_Save(YQRECENTFILES* recent);
HRESULT RecentFiles_Add(HWND frame, LPCSTR path, YQRECENTFILES* recent);
HRESULT RecentFiles_Remove(HWND frame, LPCSTR path, YQRECENTFILES* recent);
HRESULT RecentFiles_Find(LPCSTR path, LONG* index, YQRECENTFILES* recent);
HRESULT RecentFiles_Open(HWND frame, LONG index, YQRECENTFILES* recent);
int     RecentFiles_FormatItem(UINT number, LPCSTR path, LPSTR text, int maximum, BOOL fullPaths);
/* The program's one list, kept for the File menu. */
YQRECENTFILES* RecentFiles_Get(void);
