// editdetailscells.h - values typed into the cells of the Edit Details
// list, and clicks on its check cells: each changes the project under one
// undoable action named after what it did.  Most columns apply the value
// to every selected row; the switches, names of takes and the media offset
// only to the edited row.  While a text paste fills several cells the
// edits are grouped: none begins or ends an action of its own, so that the
// whole paste is one action.
//
// Threads: the UI thread only; the project's own calls take its lock.
#ifndef TIMELINE_EDITDETAILSCELLS_H
#define TIMELINE_EDITDETAILSCELLS_H

#include <windows.h>
#include "talun/records.h"
#include "talunk/timeformat.h"

// Undo actions of cell edits.
#define EDUNDO_SIZEEVENT      57    // "Size Event"
#define EDUNDO_ADDTAKE        64    // "Add Take"
#define EDUNDO_OFFSETCHANGE   90    // "Event Offset Change"
#define EDUNDO_SNAPOFFSET     91    // "Snap Offset Change"
#define EDUNDO_TAKENAME       93    // "Take Name Change"
#define EDUNDO_ACTIVETAKE     94    // "Active Take Change"
#define EDUNDO_SWITCHES       98    // "Event Switches Change"
#define EDUNDO_PASTECELL      1201  // "Paste Cell"

// Result bits handed back to the grid: repaint the cell, its row, further
// rows; the set of rows changed.
#define EDRESULT_CELL  0x1
#define EDRESULT_ROW   0x2
#define EDRESULT_ROWS  0x4
#define EDRESULT_COUNT 0x8

// One typed value: the column id of the edited cell, its row object, and
// the selected rows (row objects; the edited one among them).
typedef struct tEDCELLEDIT {
    struct YQPROJECT* project;
    int kind;
    WORD column;
    void* row;
    HYQLIST rows;
    const _yqposfmt* format;
} tEDCELLEDIT;

// Applies the text typed into the cell: the result bits (0 when nothing
// was applied); *hr gets the first failing project call's result (S_OK,
// S_FALSE when nothing changed).  A locked event row takes only Lock and
// Select.
DWORD EditDetails_ApplyText(const tEDCELLEDIT* edit, LPCSTR text, HRESULT* hr);

// Inverts a check cell (Mute, Lock, Select, Loop, Normalize) of an event:
// the switches as one action, Select not undoable.
HRESULT EditDetails_ToggleCheck(struct YQPROJECT* project, WORD column, YQTRACKEVENT* event);

// Whether a cell may be edited: the row object of a kind, the column id.
BOOL EditDetails_CanEditCell(int kind, WORD column, const void* row);

// Grouping of the edits of one text paste (process-wide).
void EditDetails_SetGrouping(BOOL on);
BOOL EditDetails_IsGrouping(void);

// Makes the take of an event's item active (0: none, i: take i - 1) under
// the action "Active Take Change".
HRESULT EditDetails_ChooseTake(struct YQPROJECT* project, YQTRACKEVENT* event, LONG item);

#endif
