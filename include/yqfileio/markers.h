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
#ifdef __cplusplus
    /* Writes the stream form: a 40-byte header, the name and the comment
     * in UTF-16LE; the first failing write's code, or S_OK. */
    HRESULT YQAPI Persist(IStream* stream, int flag);
    /* Reads one stream form into list: into item *index when it is inside
     * the list, else appended (*index receives its place).  0x8004E008 for
     * a short header, E_FAIL for a null item, E_OUTOFMEMORY. */
    static HRESULT YQAPI Create(IStream* stream, int flag, HYQLIST list, LONG* index);
#endif
} _yqmarker;

#define YQMARKER_HEADER 40  /* bytes before the name */

/* One command marker of a commands list. */
typedef struct _yqcommand {
    LONGLONG position;      /* 100 ns */
    char     type[64];      /* command type, zero-terminated */
    LPSTR    parameter;     /* zero-terminated parameter text, or null */
    char     comment[1];    /* zero-terminated, inline at the end of the item */
} _yqcommand;

/* The broadcast cart record: the 424 bytes of a WAV file's "scot" chunk.
 * Its stream form is a 32-bit size, 428, followed by the 424 bytes. */
#define YQCART_BYTES 424
typedef struct tVEREZ_CHUNK {
    BYTE bytes[YQCART_BYTES];
#ifdef __cplusplus
    /* Writes 428 and the record in one write; the write's code. */
    HRESULT YQAPI Persist(IStream* stream, int flag);
    /* Reads a stream form into *record, allocating it (GlobalAlloc, fixed
     * memory) when *record is null; *read becomes TRUE.  E_INVALIDARG,
     * 0x8004E083 when the size is not 428, the read's error, E_OUTOFMEMORY. */
    static HRESULT YQAPI Create(IStream* stream, int flag, tVEREZ_CHUNK** record, BOOL* read);
#endif
} tVEREZ_CHUNK;

#ifdef __cplusplus
static_assert(sizeof(tVEREZ_CHUNK) == YQCART_BYTES, "the cart record keeps its 424 bytes");
static_assert(offsetof(_yqmarker, name) == YQMARKER_HEADER, "the name follows the 40-byte header");
#endif

/* Appends the list's section of the first kind in the mask to the open
 * side text file (wide: UTF-16LE lines); S_OK (also for a null or empty
 * list), E_INVALIDARG for a null file, E_NOTIMPL for kinds 4 and 8,
 * 0x8004E009 when a write fails. */
YQEXPORT HRESULT YQAPI YqSaveSummaryToFile(HANDLE file, HYQLIST list, DWORD kinds, BOOL wide);

/* Appends the records of the side text file's sections to list (an owned
 * list): markers (kind 1) and regions (kind 2) as _yqmarker records, then
 * E_NOTIMPL for kinds 4 and 8, then command markers (kind 16) as _yqmarker
 * records whose name is the command's comment and whose comment (a
 * GlobalAlloc block) is "type:parameter".  The last insertion's result;
 * S_OK when nothing was inserted or the list is null. */
YQEXPORT HRESULT YQAPI YqReadSummaryFromFile(HANDLE file, DWORD kinds, HYQLIST list);

#endif
