// editdetailscolumns.h - the columns of the Edit Details list: the header
// name of each column id, the text a column shows for a row object (an
// event, a media record, a marker, region or command marker), the order
// of rows by a column with each list kind's tie-break, and the rows'
// texts as tab-separated lines (what a copy puts on the clipboard as text).
//
// Threads: the UI thread only; the rows are the project's own objects,
// read while the UI thread owns the project.
#ifndef TIMELINE_EDITDETAILSCOLUMNS_H
#define TIMELINE_EDITDETAILSCOLUMNS_H

#include <windows.h>
#include "editdetailsviews.h"
#include "talunk/timeformat.h"
#include "talun/records.h"

// The header of a column id ("" for id 0 and the reserved ids).
LPCSTR EditDetails_ColumnName(WORD column);
// The text of a column for a row object of a kind, in the time format.
// Flag columns read "TRUE" or "FALSE".
void EditDetails_CellText(int kind, WORD column, const void* row, const _yqposfmt* format, LPSTR text, int size);
// Whether the column is a check column (its cells show "X" or nothing).
BOOL EditDetails_IsCheckColumn(WORD column);
// Whether the rows of a kind can be ordered by the column.
BOOL EditDetails_CanSort(int kind, WORD column);
// Orders the rows (object pointers) of a kind by the column, with the
// kind's tie-break (events: track, start, longer first; markers and
// regions: their number, 0 last; commands: the position).
void EditDetails_SortRows(HYQLIST rows, int kind, WORD column, BOOL ascending, struct YQPROJECT* project);
// The rows' texts of the view's columns (those with a width), one line a
// row ended by CR LF, cells apart by tabs; with header, first a line of the
// column names.  A movable shareable block (CF_TEXT), or null.
HGLOBAL EditDetails_RenderText(int kind, const tEDVIEW* view, HYQLIST rows, const _yqposfmt* format, BOOL header);

#endif
