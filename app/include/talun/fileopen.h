/* talun/fileopen.h - file open requests, the recent-files list of the File
 * menu and the Explorer window's favourites.
 *
 * Whatever way files enter the program, they become a list of open
 * requests.  Each request is classified by reading the file's bytes (a
 * program file is never loaded for that), then submitted: projects and
 * edit lists go to the project commands, media to the timeline, plug-in
 * libraries to registration after the user confirms it.  UI thread. */
#ifndef TALUN_FILEOPEN_H
#define TALUN_FILEOPEN_H

#include <stddef.h>
#include "talunk.h"

struct YQPROJECT;

/* Kinds of a request. */
#define YQOPEN_UNCLASSIFIED 0
#define YQOPEN_UNKNOWN      1
#define YQOPEN_MEDIA        2  /* media with neither audio nor video */
#define YQOPEN_AUDIO        3
#define YQOPEN_VIDEO        4
#define YQOPEN_AUDIOVIDEO   5
#define YQOPEN_PROJECT      6
#define YQOPEN_PLUGIN       7
#define YQOPEN_EDL          10

/* Request flags (the high 16 bits are the caller's). */
#define YQOPENF_SEVERAL     0x01
#define YQOPENF_FIRST       0x02
#define YQOPENF_LAST        0x04
#define YQOPENF_RANGE       0x08
#define YQOPENF_FORMATHINT  0x10

/* One open request: 312 bytes, zero-filled, copied whole into lists and jobs. */
typedef struct tOPENREQUEST {
    char     szPath[MAX_PATH];
    LONG     eKind;
    LONG     lCallerValue;   /* -1 when unused */
    HRESULT  hrClassify;
    DWORD    fdwFlags;
    DWORD    dwRegion;       /* region or marker value, 0 when none */
    LONGLONG llStart;        /* 100 ns */
    LONGLONG llLength;       /* -1 for the whole file */
    LONG     lFileType;      /* file type index of the file library */
    DWORD    dwFileValue;    /* a second value of the file information */
    DWORD    fdwStreamKinds; /* 0x1 audio, 0x2 video */
    DWORD    dwZero;
} tOPENREQUEST;
static_assert(sizeof(tOPENREQUEST) == 312, "open request size");
static_assert(offsetof(tOPENREQUEST, llStart) == 280 && offsetof(tOPENREQUEST, fdwStreamKinds) == 304,
              "open request layout");

/* What the file-open path hands each kind of file to.  The owners of the
 * project commands, the timeline and the plug-in catalogue install them;
 * a kind whose handler is not installed cannot be opened (0x8004E016). */
typedef struct YQOPENHANDLERS {
    HRESULT (*openProject)(const tOPENREQUEST* request, DWORD flags);
    HRESULT (*importEdl)(const tOPENREQUEST* request, struct YQPROJECT* project);
    HRESULT (*placeMedia)(const tOPENREQUEST* request, DWORD flags);
    void    (*rescanPlugIns)(void);
} YQOPENHANDLERS;
void    FileOpen_SetHandlers(const YQOPENHANDLERS* handlers);
void    FileOpen_GetHandlers(YQOPENHANDLERS* handlers);

HRESULT FileOpen_AddRequest(HYQLIST* list, LPCSTR path, DWORD region, DWORD startLow, LONG startHigh,
                            DWORD lengthLow, LONG lengthHigh, DWORD flags, LONG callerValue, LONG kind,
                            const void* fileTypeInfo);
HRESULT FileOpen_AddFile(HYQLIST* list, LPCSTR path, DWORD flags, LONG callerValue, LONG kind,
                         const void* fileTypeInfo);
HRESULT FileOpen_Classify(LPCSTR path, LONG* kind, tOPENREQUEST* request);
HRESULT FileOpen_ClassifyList(HYQLIST list, BOOL projectFirst, DWORD* kindSet);
HRESULT FileOpen_SubmitList(HYQLIST list, BOOL projectFirst);
/* The line "File %s could not be opened." of the last file a submitted
 * list could not open, "" when every file could be opened since the last
 * call; the line is forgotten once read. */
void    FileOpen_TakeRefusal(LPSTR line, int size);
HRESULT FileOpen_Dispatch(tOPENREQUEST* request, BOOL afterProject);
HRESULT FileOpen_QueueMediaJob(const tOPENREQUEST* request);
void    FileOpen_FreeList(HYQLIST list);
HRESULT FileOpen_OpenFile(LPCSTR path, DWORD flags, LONG callerValue);
HRESULT FileOpen_RegisterPlugIns(HYQLIST list, HWND owner);
HRESULT FileOpen_OpenDocuments(HYQLIST list, HWND owner);
HRESULT FileOpen_RegisterPlugIn(HWND owner, LPCSTR path);
/* The request at an index of a list, or null. */
tOPENREQUEST* FileOpen_GetRequest(HYQLIST list, LONG index);
/* Whether the first bytes of a file hold an edit list's quoted "ID" field. */
BOOL    FileOpen_LooksLikeEdl(HANDLE file);
/* Whether the file is a program file (MZ header with a PE header inside it). */
BOOL    FileOpen_IsProgramFile(HANDLE file);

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

/* Favourites of the Explorer window: binary setting 1103 of at most 2048
 * bytes, pairs of zero-terminated texts ended by an empty text.  In a list
 * (an owned pointer list) each pair is one YQFAVORITE item. */
#define YQFAVORITES_SETTING 1103
#define YQFAVORITES_MAXBYTES 2048
typedef struct YQFAVORITE {
    WORD cbFirst;   /* the first text's length with its terminator */
    WORD cbSecond;
    char texts[1];  /* the first text, then the second */
} YQFAVORITE;
HRESULT ExplorerWnd_LoadFavorites(HYQLIST list);
HRESULT ExplorerWnd_SaveFavorites(HYQLIST list);
/* The same for given bytes and a given store. */
HRESULT Favorites_Parse(HYQLIST list, const void* data, DWORD size);
DWORD   Favorites_Serialize(HYQLIST list, BYTE* out, DWORD capacity);

/* The whole path of a file named on the command line or in a dialog: a
 * relative path from the current folder, a path of the host system on the
 * drive that shows it; FALSE (out empty) when it does not fit. */
BOOL    App_MakeWholePath(LPCSTR path, LPSTR out, int size);

#endif
