// editdetailsviews.h - the views of the Edit Details list: a set of columns
// with their widths and a sort column.  Each list kind has built-in views
// (constant tables) and up to 14 views the user saved under a name, kept in
// the program's settings: kind k's slot i is setting n = (k - 1) x 14 + i,
// its name the string value "S<n>" and its columns the binary value "B<n>"
// (the sort column id and the ascending flag, 32 bits each, then a 16-bit
// column id and a signed 16-bit width for each column that has a width).
// A kind's saved views fill its slots from the first without a gap.
//
// Threads: the UI thread only; the settings handle is the caller's.
#ifndef TIMELINE_EDITDETAILSVIEWS_H
#define TIMELINE_EDITDETAILSVIEWS_H

#include <windows.h>
#include "talunk/metrics.h"

// List kinds.
#define EDKIND_NONE      0
#define EDKIND_EVENTS    1
#define EDKIND_SELECTED  2
#define EDKIND_MEDIA     3
#define EDKIND_MARKERS   4
#define EDKIND_REGIONS   5
#define EDKIND_COMMANDS  6
#define EDKIND_KEYFRAMES 7
#define EDKIND_COUNT     8

#define EDVIEW_SLOTS      14   // saved views per kind
#define EDVIEW_MAXCOLUMNS 73   // column ids 0 to 72
#define EDVIEW_NAMEMAX    259

// Refusals of a built-in view's name (the caller warns with 50367 or 50366).
#define EDVIEW_E_BUILTIN  ((HRESULT)0x80070005L)

// One column of a view: its id, its width in eighths of the average
// character width, and the grid's flags for it.
typedef struct tEDCOLUMN {
    WORD  id;
    SHORT width;
    WORD  flags;
} tEDCOLUMN;

// A built-in view.
typedef struct tEDVIEWTEMPLATE {
    UINT nameId;                 // string of its name
    const tEDCOLUMN* columns;
    int count;
    WORD sortColumn;             // 0: none
    BOOL ascending;
} tEDVIEWTEMPLATE;

// A view as shown.
typedef struct tEDVIEW {
    int count;
    tEDCOLUMN columns[EDVIEW_MAXCOLUMNS];
    LONG sortColumn;
    LONG ascending;
} tEDVIEW;

// The stored form's fixed part and one column pair.
#pragma pack(push, 1)
typedef struct tEDSAVEDHEADER {
    DWORD sortColumn;
    DWORD ascending;
} tEDSAVEDHEADER;
typedef struct tEDSAVEDCOLUMN {
    WORD  id;
    SHORT width;
} tEDSAVEDCOLUMN;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(tEDSAVEDHEADER) == 8 && sizeof(tEDSAVEDCOLUMN) == 4, "a saved view is 8 + 4n bytes");
#endif

// The built-in views of a kind (kind 1 has two, every other kind one).
const tEDVIEWTEMPLATE* EditDetails_BuiltInViews(int kind, int* count);
// The setting number of a kind's slot; -1 for kind 0 or a slot out of range.
LONG EditDetails_SlotSetting(int kind, int slot);
// The name of a kind's saved view j (empty when the slot is free): its length.
int EditDetails_SavedViewName(HYQMETRIC metrics, int kind, int slot, LPSTR name, int size);
// Loads view index of a kind (built-in views first, then the saved ones).
// A saved view that does not fit the kind's first built-in view (a column
// it lacks, a column twice, more columns, a sort column not among them)
// is removed from the settings, the later slots moving up; E_UNEXPECTED
// then and for a view that does not exist.
HRESULT EditDetails_LoadView(HYQMETRIC metrics, int kind, UINT index, tEDVIEW* view);
// Saves the view under the name (white space around it stripped) into the
// slot holding that name (any case) or the first free one; *index gets the
// view's index.  S_FALSE when nothing was stored (an empty name, kind 0,
// every slot holding another name), EDVIEW_E_BUILTIN for a built-in name.
HRESULT EditDetails_SaveView(HYQMETRIC metrics, int kind, LPCSTR name, const tEDVIEW* view, UINT* index);
// Deletes the saved view of that name (any case, as saving matches it),
// the later slots moving up.
// S_FALSE when there is none (or the name is empty), EDVIEW_E_BUILTIN for
// a built-in name.
HRESULT EditDetails_DeleteView(HYQMETRIC metrics, int kind, LPCSTR name);

#endif
