/* talun/fileopen.h - file open requests.
 *
 * Whatever way files enter the program, they become a list of open
 * requests.  Each request is classified by reading the file's bytes (a
 * program file is never loaded for that), then submitted: projects and
 * edit lists go to the project commands, media to the timeline, plug-in
 * libraries to registration after the user confirms it.  The requests,
 * their lists and their classification are here; the submitting is the
 * shell's own (app/shell/fileopensubmit.h), which the views reach through
 * the frame's services (Frame_SubmitFileList).  UI thread. */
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
void    FileOpen_FreeList(HYQLIST list);
/* The request at an index of a list, or null. */
tOPENREQUEST* FileOpen_GetRequest(HYQLIST list, LONG index);
/* Whether the first bytes of a file hold an edit list's quoted "ID" field. */
BOOL    FileOpen_LooksLikeEdl(HANDLE file);
/* Whether the file is a program file (MZ header with a PE header inside it). */
BOOL    FileOpen_IsProgramFile(HANDLE file);

/* The whole path of a file named on the command line or in a dialog: a
 * relative path from the current folder, a path of the host system on the
 * drive that shows it; FALSE (out empty) when it does not fit. */
BOOL    App_MakeWholePath(LPCSTR path, LPSTR out, int size);

#endif
