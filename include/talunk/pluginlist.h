/* talunk/pluginlist.h - the installed DirectX audio plug-ins, listed from a
 * registry cache that a RunDLL32 child process rebuilds when the system's
 * filter registrations change.
 */
#ifndef TALUNK_PLUGINLIST_H
#define TALUNK_PLUGINLIST_H

#include "base.h"
#include <objbase.h>

/* One installed plug-in; a C-heap list node. */
typedef struct tPLUGINNODE {
    struct tPLUGINNODE* next;
    int kind;               /* 4: audio in and audio out */
    int index;              /* position in the name-sorted list of all plug-ins, ignored ones included */
    DWORD flags;            /* bits 0, 1 always; bit 2 float processing; bit 31 ignored */
    CLSID clsid;
    char name[64];          /* ANSI, NUL-terminated */
} tPLUGINNODE;

/* CreateList flags. */
#define YQPLUGIN_DIRECTX    1  /* also through the filter mapper; the child may run */
#define YQPLUGIN_RESCAN     2  /* enumerate even when the cache is valid */
#define YQPLUGIN_NOCACHE    4  /* do not read the cache (write it only with RESCAN) */
#define YQPLUGIN_INPROCESS  8  /* never start the child */

#define YQPLUGIN_FLOAT      0x00000004u
#define YQPLUGIN_IGNORED    0x80000000u

YQEXPORT tPLUGINNODE* YQAPI YqPlugIn_CreateList(int* count, DWORD flags);
YQEXPORT tPLUGINNODE* YQAPI YqPlugIn_FreeList(tPLUGINNODE* list);
YQEXPORT tPLUGINNODE* YQAPI YqPlugIn_FindNode(tPLUGINNODE* list, const CLSID* clsid);
YQEXPORT HRESULT YQAPI YqPlugIn_Rename(DWORD flags, const CLSID* clsid, const char* name);
YQEXPORT HRESULT YQAPI YqPlugIn_Ignore(DWORD flags, const CLSID* clsid, BOOL ignore);
/* The RunDLL32 entry of the enumeration child: the command line names its completion event. */
YQEXPORT int YQAPI YqPlugIn_Grovel(HWND window, HINSTANCE instance, LPSTR commandLine, int show);

#endif
