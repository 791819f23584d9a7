/* yqfileio/markers.h - marker, region and command records of the summary
 * lists, and the summary side text file.
 *
 * Markers, regions and command markers travel between the program and the
 * filters as kernel lists (HYQLIST) whose items are these records; the
 * items are allocated by the list (owned pointer lists).
 */
#ifndef YQFILEIO_MARKERS_H
#define YQFILEIO_MARKERS_H

#include "filefilter.h"

/* Summary kinds: bits of the kind masks. */
#define YQSUMMARY_MARKERS   0x00001 /* markers */
#define YQSUMMARY_REGIONS   0x00002 /* regions */
#define YQSUMMARY_KIND4     0x00004 /* no side text section */
#define YQSUMMARY_TEXTS     0x00008 /* information texts (four-character id and text) */
#define YQSUMMARY_COMMANDS  0x00010 /* command markers */
#define YQSUMMARY_CART      0x00020 /* the cart record */
#define YQSUMMARY_UPDATE    0x10000 /* update the markers of an existing file in place */

/* Marker flags: bit 0 marks a region; only the low 16 bits are kept. */
#define YQMARKER_REGION     0x0001

/* One marker or region (a list item of YQMARKER_HEADER + name length + 1 bytes). */
typedef struct _yqmarker {
    LONGLONG position;      /* 100 ns */
    LONGLONG length;        /* 100 ns (regions) */
    DWORD    number;
    DWORD    reserved[2];   /* zero */
    DWORD    flags;         /* YQMARKER_REGION */
    LPSTR    comment;       /* zero-terminated text in a global memory block, or null */
    char     name[1];       /* zero-terminated, inline at the end of the item */
} _yqmarker;

#define YQMARKER_HEADER 40  /* bytes before the name */

/* One command marker of a commands list. */
typedef struct _yqcommand {
    LONGLONG position;      /* 100 ns */
    char     type[64];      /* command type, zero-terminated */
    LPSTR    parameter;     /* zero-terminated parameter text, or null */
    char     comment[1];    /* zero-terminated, inline at the end of the item */
} _yqcommand;

#ifdef __cplusplus
static_assert(offsetof(_yqmarker, name) == YQMARKER_HEADER, "the name follows the 40-byte header");
#endif

/* Appends the list's section of the first kind in the mask to the open
 * side text file (wide: UTF-16LE lines); S_OK (also for a null or empty
 * list), E_INVALIDARG for a null file, E_NOTIMPL for kinds 4 and 8,
 * 0x8004E009 when a write fails. */
YQEXPORT HRESULT YQAPI YqSaveSummaryToFile(HANDLE file, HYQLIST list, DWORD kinds, BOOL wide);

#endif
