// editdetailsclip.h - rows of the Edit Details list on the clipboard: the
// private format's block (a 64-byte header, then the copied markers,
// regions or command markers in their stream form), reading such a block
// back with every count bounded by the bytes it holds, deleting rows and
// pasting read rows in place of selected ones, each one undoable action.
//
// Threads: the UI thread only; the project's own calls take its lock.
#ifndef TIMELINE_EDITDETAILSCLIP_H
#define TIMELINE_EDITDETAILSCLIP_H

#include <windows.h>
#include "talun/records.h"

#define EDCLIP_HEADER   48   // the header's kind word
#define EDCLIP_EVENTS   49   // event items follow
#define EDCLIP_EVENTS2  37   // event records with their own track table follow
#define EDCLIP_MARKERS  9    // marker records follow
#define EDCLIP_NOTHING  0

// The header of the private format's stream (little-endian, 64 bytes).
#pragma pack(push, 1)
typedef struct tEDCLIPHEADER {
    DWORD    kind;        // EDCLIP_HEADER
    DWORD    follows;     // EDCLIP_EVENTS, EDCLIP_MARKERS or EDCLIP_NOTHING
    DWORD    count;       // rows copied
    DWORD    firstTrack;  // events: lowest source track index
    DWORD    trackSpan;   // events: tracks spanned
    DWORD    reserved0;
    LONGLONG origin;      // events: earliest start
    LONGLONG length;      // events: latest end minus earliest start
    DWORD    listKind;    // the list kind the rows were copied from
    DWORD    firstRow;
    DWORD    reserved1;
    DWORD    wholeRows;   // 1 rows, 0 cells
    DWORD    column;      // cells: the current column's id
    DWORD    reserved2;
} tEDCLIPHEADER;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(tEDCLIPHEADER) == 64, "the clipboard header keeps its 64 bytes");
static_assert(__builtin_offsetof(tEDCLIPHEADER, origin) == 24 && __builtin_offsetof(tEDCLIPHEADER, listKind) == 40 &&
                  __builtin_offsetof(tEDCLIPHEADER, wholeRows) == 52 && __builtin_offsetof(tEDCLIPHEADER, column) == 56,
              "the clipboard header's fields keep their offsets");
#endif

// The private format's block for the rows (row objects) of a kind: the
// header, then for markers, regions and commands each record with its
// number written as 0; the header alone for other kinds.  Null on failure.
HGLOBAL EditDetails_RenderRecords(int kind, HYQLIST rows, DWORD firstRow, BOOL wholeRows, WORD column);

// Reads a block: the header, and for kinds 4 to 6 (header's list kind the
// same, records following) its records into a new owned list of marker
// records (*records; free it with EditDetails_FreeRecords).  Every count is
// bounded by the bytes left; S_OK, or 0x8004E008 for a short or damaged
// block (nothing is kept then).
HRESULT EditDetails_ReadRecords(const BYTE* data, SIZE_T size, int kind, tEDCLIPHEADER* header, HYQLIST* records);
void EditDetails_FreeRecords(HYQLIST records);

// The private format's block for event rows (row objects): the header with
// the events' lowest track, track span, earliest start and extent, then a
// clipboard event item per event (as the Tracks window's own clipboard
// writes them), the last row first.  Null on failure.
HGLOBAL EditDetails_RenderEvents(struct YQPROJECT* project, int kind, HYQLIST rows, DWORD firstRow);

// Replaces the replaced event rows by the events of a block's items, as
// "Paste Event": each item's source track is the track with that index and
// media type, else one new track per source index; the events are put into
// the row list where the first replaced row was, selected.  S_FALSE when
// the block holds no event items (nothing changes); 0x8004E008 for a short
// or damaged block (nothing changes).
HRESULT EditDetails_PasteEvents(struct YQPROJECT* project, HYQLIST rowList, HYQLIST replaced, const BYTE* data,
                                SIZE_T size);

// Deletes the selected rows (row objects) of an owned row list from the
// project, as a cut or a delete, and from the row list.  S_FALSE when the
// kind deletes nothing.
HRESULT EditDetails_DeleteRows(struct YQPROJECT* project, int kind, HYQLIST rowList, HYQLIST selected, BOOL cut);

// Replaces the selected rows (replaced, row objects) of a marker kind by
// the records read, as "Paste Marker", "Paste Region" or "Paste Command".
// The project is changed only when every record could be added.
HRESULT EditDetails_PasteRecords(struct YQPROJECT* project, int kind, HYQLIST rowList, HYQLIST replaced,
                                 HYQLIST records);

// After a change of the project's markers, regions or commands: the
// Tracks window's bars take the lists again and the change is announced.
void EditDetails_MarkersChanged(struct YQPROJECT* project);

// Undo actions of rows.
#define EDUNDO_CUTEVENT    52
#define EDUNDO_DELETEEVENT 53
#define EDUNDO_PASTEEVENT  54

#endif
