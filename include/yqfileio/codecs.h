/* yqfileio/codecs.h - the audio codecs of the system's compression manager
 * that the WAV filter writes with, and their list cache.
 */
#ifndef YQFILEIO_CODECS_H
#define YQFILEIO_CODECS_H

#include "talunk/base.h"
#include <mmreg.h>
#include <msacm.h>

/* Entries of a codec list: the arrays hold at most this many. */
#define YQACM_MAXENTRIES 100

/* One format tag of a codec.  The driver id is only meaningful in the
 * process that enumerated it. */
typedef struct YQDRVFMT_DATAFMTS {
    char         name[128];   /* the format tag's name */
    DWORD        formatTag;
    HACMDRIVERID driver;
} YQDRVFMT_DATAFMTS;

/* Flags of YqACM_CreateList. */
#define YQACM_ENUMERATE  0x02 /* with YQACM_NOCACHE: enumerate in this process */
#define YQACM_NOCACHE    0x04 /* do not read the registry cache */
#define YQACM_NOCHILD    0x08 /* do not run the cache process */

/* Fills entries (YQACM_MAXENTRIES of them) with the codec formats other
 * than PCM: from the registry cache, after the cache process has rebuilt
 * it, or by enumerating in this process (flags 14: only that).  S_OK when
 * the cache could be opened and read, else S_FALSE. */
YQEXPORT HRESULT YQAPI YqACM_CreateList(LONG* count, YQDRVFMT_DATAFMTS* entries, DWORD flags);

/* The cache process's entry, run by the system's RunDLL32: enumerates the
 * codecs into the registry cache and signals the event the command line
 * names. */
YQEXPORT int YQAPI YqAcm_Grovel(HWND window, HINSTANCE instance, LPSTR commandLine, int show);

/* The largest ACM format block plus the library's margin setting: the
 * compression manager's result code (0 on success). */
YQEXPORT MMRESULT YQAPI acmMetricsMaxSizeFormat(DWORD* size);
YQEXPORT MMRESULT YQAPI wave64_acmMetricsMaxSizeFormat(DWORD* size);

#endif
