// projectreach.h - what the tests ask of the document (defined in app/project; nothing
// in the program calls it)
#pragma once
#include "talun/project.h"

/* ---- Locking ----
 * TRUE on the document's lock-free thread, which needs no lock. */
BOOL    Project_IsLockFreeThread(YQPROJECT* doc);

/* ---- Lists and settings (plain reads and writes) ---- */
HYQLIST  Project_GetDeletedTrackList(YQPROJECT* doc);

/* ---- Video format and outputs ---- */
LONG     Project_GetVideoOutputCount(YQPROJECT* doc, BOOL fInput);

/* ---- Queries over tracks ---- */
BOOL     Project_IsTrackPortInUse(YQPROJECT* doc, LONG eMediaType, LONG index, BOOL fInput);
HRESULT  Project_CheckTracks(YQPROJECT* doc);
HYQLIST  Project_CopyNamedEntries(YQPROJECT* doc);
void     Project_FreeNamedEntries(HYQLIST list);
HYQLIST  Project_CopyBroadcastInfoList(YQPROJECT* doc);
void     Project_FreeBroadcastInfoList(HYQLIST list);

/* ---- Memory streams ---- */
void     Stream_Release(IStream* stream);
HRESULT  Stream_GetPosition(IStream* stream, ULONGLONG* position);

/* ---- Tracks ---- */
NANOTIME Track_GetEventsEnd(YQPROJECT* doc, YQTRACK* track);

/* ---- Events ---- */
LONGLONG Event_ProjectTimeToTakeFrame(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time);

/* ---- Event groups ---- */
HRESULT  Group_SetName(YQPROJECT* doc, YQEVENTGROUP* group, LPCSTR name);
