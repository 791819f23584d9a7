/* talunk/explorer.h - the explorer control and the storages it browses.
 *
 * The explorer control (window class YQKRN_EXPLORER_CLASS) shows a tree of
 * containers and a list of rows in six panes: a toolbar, a path combo, a
 * folder tree, a file list, a summary caption and a region list.  It knows
 * nothing about files: every question goes as one EXPMSG record to an
 * IExpStorage.  The kernel's own storage, made by GetCExpStorageFS, shows
 * the machine's folders, drives, network and a list of favourites.
 *
 * Records that hold pointers use natural-size fields; the 912 bytes of a
 * persisted state record are written and read by Explorer_StateToBytes and
 * Explorer_StateFromBytes, which never carry a pointer.
 *
 * Threads: the control and the storages run on the thread that owns the
 * control's window; the storage takes no lock (its reference count alone is
 * interlocked). */
#ifndef TALUNK_EXPLORER_H
#define TALUNK_EXPLORER_H
#include "base.h"
#include "list.h"
#include "guids.h"
#include <winnetwk.h>
#include <commctrl.h>

#define YQKRN_EXPLORER_CLASS "YqKrn_ExplorerEx_Class"

/* ---- storage protocol ---- */

/* The storage interface's id is IID_IExpStorage (talunk/guids.h). */

/* The message record; the sender zero-fills it. */
typedef struct _EXPMSG {
    UINT     code;   /* EXPMSG_* */
    HWND     hwnd;   /* owner of message boxes and shell operations */
    HYQLIST  list;   /* the list holding the row the message is about */
    int      index;  /* the row's index in list, or -1; also an output */
    LONG_PTR value;  /* per message: a list, a pointer, a count, a flag or a menu */
    LPSTR    text;   /* an input text */
    LPSTR    text2;  /* an output buffer or a second text */
} EXPMSG;

#define EXPMSG_GETOPTIONS            0
#define EXPMSG_ENUMCHILDREN          1
#define EXPMSG_GETPATH               2
#define EXPMSG_GETIMAGELIST          3
#define EXPMSG_FREEROW               4
#define EXPMSG_RENAME                8
#define EXPMSG_DELETE                9
#define EXPMSG_NEWFOLDER             10
#define EXPMSG_COPY                  11
#define EXPMSG_MOVE                  12
#define EXPMSG_CONTEXTMENU           13
#define EXPMSG_MENUCOMMAND           14
#define EXPMSG_ADDFAVORITE           15
#define EXPMSG_GETCOLUMNS            16
#define EXPMSG_COMPARE               17
#define EXPMSG_GETFAVORITES          0x400
#define EXPMSG_SETFAVORITES          0x401
#define EXPMSG_GETMYCOMPUTERPATH     0x402
#define EXPMSG_GETNETWORKPATH        0x403
#define EXPMSG_GETENTIRENETWORKPATH  0x404
#define EXPMSG_FINDCOMPUTER          0x405
#define EXPMSG_GETDISPLAYPATH        0x406
#define EXPMSG_DRAWITEM              0x40B
#define EXPMSG_CANADDFAVORITE        0x410
#define EXPMSG_CDROMROW              0x411

/* Result codes besides 0 and the system's error numbers. */
#define EXPERR_NOTIMPL ((HRESULT)0x80004001L)

/* One row of an explorer list (a list item: the header, then the texts). */
typedef struct _EXPROWINFO {
    DWORD     kind;   /* EXPKIND_* */
    DWORD     drive;  /* 0 = A; 0 in other rows */
    ULONGLONG size;   /* drive: total bytes; file: its size */
    ULONGLONG time;   /* drive: free bytes; file: its last-write FILETIME */
} EXPROWINFO;

typedef struct _EXPROW {
    DWORD       flags;     /* low 16 bits: file attributes; EXPROW_* above them */
    int         icon;      /* index into the storage's image list */
    int         openIcon;  /* shown when the node is selected or open */
    EXPROWINFO* info;      /* from the C heap; freed by EXPMSG_FREEROW */
    WORD        cbFirst;   /* bytes of the first text with its zero */
    WORD        cbSecond;  /* bytes of the second text with its zero, or 0 */
    char        texts[1];  /* the key, then the display text when cbSecond */
} EXPROW;

#define EXPROW_CONTAINER   0x10000   /* the tree shows it; it can be listed */
#define EXPROW_HASCHILDREN 0x20000   /* an expand button before listing */
#define EXPROW_NONEWFOLDER 0x40000
#define EXPROW_NODELETE    0x80000
#define EXPROW_NORENAME    0x100000
#define EXPROW_REORDER     0x200000
#define EXPROW_HEADER      0x10000000 /* entry 0 of a folder list */

#define EXPKIND_NONE       0
#define EXPKIND_DESKTOP    1
#define EXPKIND_MYCOMPUTER 2
#define EXPKIND_MYDOCS     3
#define EXPKIND_NETHOOD    4
#define EXPKIND_FAVORITES  5
#define EXPKIND_FAVORITE   6
#define EXPKIND_DRIVE      7
#define EXPKIND_FSENTRY    8
#define EXPKIND_ENTIRENET  9
#define EXPKIND_PROVIDER   10
#define EXPKIND_DOMAIN     11
#define EXPKIND_SERVER     12
#define EXPKIND_SHARE      13

/* The display text of a row: its second text when present, else the first. */
#define EXPROW_DISPLAY(row) ((row)->cbSecond ? (row)->texts + (row)->cbFirst : (row)->texts)

/* A favourite: "*" path "*", then its name. */
typedef struct _EXPFAVORITE {
    WORD cbFirst;
    WORD cbSecond;
    char texts[1];
} EXPFAVORITE;

#undef INTERFACE
#define INTERFACE IExpStorage
DECLARE_INTERFACE_(IExpStorage, IUnknown)
{
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void** out) PURE;
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;
    STDMETHOD_(ULONG, Release)(THIS) PURE;
    STDMETHOD(ProcessMessage)(THIS_ EXPMSG* message) PURE;
};
#undef INTERFACE

/* The host callback of a storage: nonzero when it has handled the message
 * (its result stored in *result). */
typedef BOOL (YQAPI* EXPSTORAGECALLBACK)(IExpStorage* storage, EXPMSG* message, LONG_PTR value, HRESULT* result);

/* The file-system storage, with a reference count of 0; null when memory is short. */
YQEXPORT IExpStorage* YQAPI GetCExpStorageFS(EXPSTORAGECALLBACK callback, LONG_PTR value);

/* ---- network enumeration ---- */

/* The system's enumeration calls; a test or a host may put others in
 * their place (null restores the system's). */
typedef struct _EXPNETCALLS {
    DWORD (APIENTRY* openEnum)(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA resource, LPHANDLE handle);
    DWORD (APIENTRY* enumResource)(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD size);
    DWORD (APIENTRY* closeEnum)(HANDLE handle);
} EXPNETCALLS;
YQEXPORT void YQAPI ExpNet_SetCalls(const EXPNETCALLS* calls);

/* Each appends rows of kinds 10, 11, 12 or 13 to the folder list (an owned
 * pointer list of EXPROW); baseIcon is the storage's first own icon.
 * The last three return the list's count. */
YQEXPORT int YQAPI ExpStorage_EnumNetworkProviders(int baseIcon, HYQLIST list);
YQEXPORT int YQAPI ExpStorage_EnumNetworkDomains(int baseIcon, HYQLIST list, LPCSTR provider);
YQEXPORT int YQAPI ExpStorage_EnumNetworkServers(int baseIcon, HYQLIST list, LPCSTR path);
YQEXPORT int YQAPI ExpStorage_EnumNetworkShares(int baseIcon, HYQLIST list, LPCSTR path);
/* "provider\domain" of the first domain that lists the server, or "". */
YQEXPORT void YQAPI ExpStorage_FindServerLocation(LPCSTR server, LPSTR result, int size);
/* The n-th element (0-based) of a backslash path; fewer give the last. */
YQEXPORT void YQAPI Explorer_GetPathElement(LPCSTR path, int n, LPSTR buffer, int size);

/* ---- the control ---- */

/* The filter callback: nonzero lists the file. */
typedef BOOL (YQAPI* EXPFILTERPROC)(HYQLIST patterns, LONG_PTR value, BOOL knownOnly, LPCSTR name);

#define EXPSTATE_BYTES     912
#define EXPSTATE_PATHCHARS 520

/* The state record: the creation data of the control, filled by
 * EXM_GETSTATE and applied by EXM_SETSTATE. */
typedef struct _EXPLORERSTATE {
    DWORD        flags;            /* EXPSF_* */
    IExpStorage* storage;          /* required; the control takes a reference */
    int          focusPane;        /* 1..6, 0 none */
    int          treeWidth;
    int          regionSplit;
    int          previewDelay;     /* ms; 0 means 1000 */
    int          columns[8][9];    /* eight widths (0 means 100), then the sort key (0 means 1) */
    int          regionDirs[8];    /* +1 or -1; the first four used */
    int          regionSort;       /* sort column plus one, 0 unsorted */
    int          regionWidths[4];  /* 0 means 80 */
    char         startPath[EXPSTATE_PATHCHARS];
    LONG_PTR     filterValue;
    EXPFILTERPROC filter;
    HYQLIST      patterns;         /* texts; the control takes it over */
} EXPLORERSTATE;

#define EXPSF_KNOWNONLY   0x01
#define EXPSF_AUTOPREVIEW 0x02
#define EXPSF_TREE        0x04
#define EXPSF_REGIONS     0x08
#define EXPSF_SUMMARY     0x10
#define EXPSF_DETAILS     0x20

/* Window styles of the control. */
#define EXPS_FULL   0x0001  /* region list, caption, auto preview, twelve buttons */
#define EXPS_SYNC   0x0002  /* open the start path while creating */

/* The 912-byte persisted form: little-endian, the pointer fields zero. */
YQEXPORT void YQAPI Explorer_StateToBytes(const EXPLORERSTATE* state, BYTE* bytes);
/* FALSE (and a zero record) unless size is 912; the pointer fields of the
 * result are null, and damaged values are replaced by their defaults. */
YQEXPORT BOOL YQAPI Explorer_StateFromBytes(const BYTE* bytes, DWORD size, EXPLORERSTATE* state);

/* Control messages. */
#define EXM_SELECTCOMBO     0x600
#define EXM_SETOWNER        0x601
#define EXM_GETSTATE        0x602
#define EXM_SETSTATE        0x603
#define EXM_SETPREVIEWDELAY 0x604
#define EXM_GETSELECTEDFILES 0x605
#define EXM_HITTESTDROP     0x60A
#define EXM_SETDROPHILITE   0x60B
#define EXM_REFRESHPATH     0x60C
#define EXM_SETMENUCALLBACK 0x60D
#define EXM_GETFOLDERDATA   0x60E
#define EXM_RELOADPATH      0x60F

/* Notifications (WM_NOTIFY, lParam an EXPNOTIFY). */
#define EXN_BEGINDRAG     1
#define EXN_DRAGOVER      2
#define EXN_DROP          3
#define EXN_DRAGCANCEL    4
#define EXN_DRAGRBUTTON   5
#define EXN_BEGINRDRAG    6
#define EXN_RDRAGOVER     7
#define EXN_RDROP         8
#define EXN_RDRAGCANCEL   9
#define EXN_PREVIEW       10
#define EXN_STOPPREVIEW   11
#define EXN_OPEN          30
#define EXN_SELCOUNT      31
#define EXN_GETFILEINFO   40
#define EXN_TITLE         50
#define EXN_SETFOCUS      51
#define EXN_KILLFOCUS     52

typedef struct _EXPNOTIFY {
    NMHDR        hdr;
    LONG         x, y;     /* screen point of the last message */
    LONG_PTR     data;     /* a pointer or a count, by code */
    IExpStorage* storage;  /* drags from the file list and the tree */
} EXPNOTIFY;

/* A file reference of the drag and open lists: the layout of the program's
 * open request.  The storage's data pointer of the row is not carried (it
 * does not fit the record's 32-bit slot); callerValue is -1. */
typedef struct _EXPFILEREF {
    char     path[MAX_PATH];
    LONG     kind;          /* 0 */
    LONG     callerValue;   /* -1 */
    HRESULT  classify;      /* 0 */
    DWORD    flags;         /* EXPFR_RANGE */
    DWORD    region;        /* 0 */
    LONGLONG start;         /* 100 ns */
    LONGLONG length;
    BYTE     rest[16];
} EXPFILEREF;
#define EXPFR_RANGE 0x08
#ifdef __cplusplus
static_assert(sizeof(EXPFILEREF) == 312 && offsetof(EXPFILEREF, flags) == 272 && offsetof(EXPFILEREF, start) == 280 &&
                  offsetof(EXPFILEREF, length) == 288,
              "the file reference keeps the open request's layout");
#endif

/* The data of EXN_GETFILEINFO. */
typedef struct _EXPFILEINFO {
    char    text[MAX_PATH];  /* the path in, the summary out */
    HYQLIST streams;
    HYQLIST regions;         /* records beginning with start and length (64-bit each) */
    int     regionNameOffset; /* where each region record holds its name */
} EXPFILEINFO;

/* The record of EXM_HITTESTDROP. */
typedef struct _EXPDROPHIT {
    DWORD   reserved[2];
    HYQLIST folder;
    int     entry;
    LONG_PTR item;      /* a list row index or a tree item */
    LPSTR   folderPath; /* the buffer for a tree hit, null for a list hit */
    LPSTR   pathBuffer; /* in: 520 bytes */
} EXPDROPHIT;

/* The host's context-menu callback (EXM_SETMENUCALLBACK). */
typedef HRESULT (YQAPI* EXPMENUCALLBACK)(HWND explorer, EXPMSG* message);

/* Command ids of the toolbar and the menus. */
#define EXPCMD_UP         40031
#define EXPCMD_REFRESH    40032
#define EXPCMD_NEWFOLDER  40033
#define EXPCMD_DELETE     40034
#define EXPCMD_FAVORITES  40035
#define EXPCMD_PLAY       40036
#define EXPCMD_STOP       40037
#define EXPCMD_AUTOPLAY   40038
#define EXPCMD_VIEW       40039
#define EXPCMD_TREEVIEW   40040
#define EXPCMD_REGIONVIEW 40041
#define EXPCMD_SUMMARY    40042
#define EXPCMD_DETAILS    40043
#define EXPCMD_ALLFILES   40044
#define EXPCMD_RENAME     40046

/* Pane control ids. */
#define EXPPANE_TOOLBAR 1
#define EXPPANE_COMBO   2
#define EXPPANE_TREE    3
#define EXPPANE_LIST    4
#define EXPPANE_CAPTION 5
#define EXPPANE_REGIONS 6

#endif
