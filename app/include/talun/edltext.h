/* talun/edltext.h - the edit decision list: a text table with one line per
 * event of the project (its track, times, switches, media file, stream
 * range, fades, layer and colour), written from the project and read back
 * into it.
 *
 * Export writes ANSI text, or UTF-16LE without a byte-order mark when wide
 * text is asked for; import accepts both and tells them apart by content.
 * The import reads and checks the whole file and opens its media before it
 * changes anything: a file with a line that cannot be parsed gives the
 * parse result and leaves the project as it was.  Once the project's
 * events are replaced the import runs to its end, recorded as one undoable
 * action ("Import EDL") when the document has an undo history.
 *
 * Both run on the job thread: the export under the project's shared lock,
 * the import under its exclusive lock.
 */
#ifndef TALUN_EDLTEXT_H
#define TALUN_EDLTEXT_H

#include "talun/records.h"
#include "talun/results.h"

/* Limits of the import: Track fields beyond it and times beyond the
 * project's time range are parse errors. */
#define YQ_EDL_MAX_TRACK  1000

/* What the export and import jobs hand the list and get back. */
typedef struct YQEDLJOB {
    volatile LONG fCancel;   /* set by the user interface: the job stops with YQ_E_CANCELLED */
    LONG          nProgress; /* 0 .. 100 */
    /* Called at every progress step on the job thread (optional). */
    void (CALLBACK* pfnProgress)(struct YQEDLJOB* job, LONG percent);
    void*         pvUser;
    /* Results of an import that met a bad line. */
    LONG          nErrorLine;    /* the line's number from 1, the header counted; 0 without an error */
    char          szDetail[512]; /* the detail line added to the error details */
} YQEDLJOB;

/* Writes the table of the project's events to the open, empty file.
 * 0; YQ_S_NOTHINGDONE when the project has no tracks and its video ruler
 * track no events (nothing is written); YQ_E_WRITE on a write failure (the
 * file keeps what was written); YQ_E_CANCELLED. */
HRESULT Edl_Export(HANDLE file, YQPROJECT* doc, BOOL fWide, YQEDLJOB* job);

/* Reads the whole open file into the project, replacing every event it had.
 * 0 (also for a list without events); 1 for an empty file; YQ_S_EDLPARSE
 * for a line that cannot be parsed; YQ_E_CANCELLED; E_OUTOFMEMORY; the
 * failure of a track, event or media operation. */
HRESULT Edl_Import(YQPROJECT* doc, HANDLE file, YQEDLJOB* job);
/* The same over text in memory (bytes of the file as it stands). */
HRESULT Edl_ImportText(YQPROJECT* doc, const void* text, SIZE_T bytes, YQEDLJOB* job);

#endif
