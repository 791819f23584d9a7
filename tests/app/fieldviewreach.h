// fieldviewreach.h - what the tests call of the field views (defined in
// app/project; nothing in the program calls them)
#pragma once
#include "talun/fieldview.h"

/* The inspectors of an event and a track. */
INT_PTR FieldView_EditEvent(HWND parent, YQTRACKEVENT* event);
INT_PTR FieldView_EditTrack(HWND parent, YQTRACK* track);

/* No inspector for that kind of object: -1. */
INT_PTR FieldView_NoOp(HWND parent, void* record);

/* The descriptor table an inspector shows for a record kind ("YQTRACK",
 * "YQTRACKEVENT", "YQMEDIASTREAM" take the media type, -1 for other
 * types; the other kinds ignore it), with its row count; null for an
 * unknown kind.  Rows with an empty name are separators. */
const _yqviewfield* FieldView_Table(const char* record, LONG mediaType, int* count);
