// projectinternal.h - helpers shared by the project document's units.
//
// Threads: the document's editing thread (normally the UI thread; the job
// thread while it reads a project file or runs an undo step) changes the
// document; several editing threads may take turns.  The engine's threads
// (track render, disk read-ahead, recording, frame cache, peak building)
// only read, under the shared lock.
//
// Locks and what they guard, in their one order (the program's thread map,
// app/threads.md, places them among the other subsystems' locks):
//   1. the document lock (Project_Lock): exclusive mode guards every field,
//      list and record of the document and is held by one thread at a time
//      (nested acquisitions count); shared mode lets readers in while no
//      writer holds or waits for it.
//   2. csLock, the document's critical section: guards only the 16
//      shared-holder slots; it is held for a few instructions and nothing is
//      called while it is held.
// The kernel lists of the document have no locks of their own.
#pragma once

#include <stdlib.h>
#include <string.h>
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk/list.h"

namespace project {

// ---- refresh bits and track flags ----
inline void refresh(YQPROJECT* doc, DWORD bits) { Project_AddRefresh(doc, bits); }

inline YQPROJECT* docOf(YQTRACK* track) { return track ? track->pProject : nullptr; }
inline YQPROJECT* docOf(YQTRACKEVENT* event) { return event ? docOf(event->pTrack) : nullptr; }

// Marks the track for a rebuild of its render segments.
inline void flagTrack(YQTRACK* track) { Track_FlagRebuild(track); }

// The video ruler bit for a change of the event: it lies on the ruler track,
// or its track asks for the ruler refresh.
inline DWORD rulerBit(YQTRACKEVENT* event)
{
    if (!event)
        return 0;
    if (event->fdwState & YQES_VIDEORULER)
        return YQPR_VIDEORULER;
    if (event->pTrack && (event->pTrack->fdwState & YQTS_VIDEORULERREF))
        return YQPR_VIDEORULER;
    return 0;
}

// ---- the document lock for a scope ----
class Exclusive {
public:
    explicit Exclusive(YQPROJECT* doc) : doc_(doc) { Project_Lock(doc_, TRUE); }
    ~Exclusive() { Project_Unlock(doc_, TRUE); }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

private:
    YQPROJECT* doc_;
};

class Shared {
public:
    explicit Shared(YQPROJECT* doc) : doc_(doc), hr_(Project_Lock(doc, FALSE)) {}
    ~Shared()
    {
        if (SUCCEEDED(hr_))
            Project_Unlock(doc_, FALSE);
    }
    bool held() const { return SUCCEEDED(hr_); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

private:
    YQPROJECT* doc_;
    HRESULT hr_;
};

// ---- kernel lists of pointers ----
HRESULT createPtrList(HYQLIST* out, LONG grow = 16);
inline LONG count(HYQLIST list) { return list ? list->count : 0; }
template <typename T> inline T* at(HYQLIST list, LONG i)
{
    return (list && i >= 0 && i < list->count) ? reinterpret_cast<T**>(list->storage)[i] : nullptr;
}
inline HRESULT insertPtr(HYQLIST list, LONG index, const void* item)
{
    return YqList_InsertList(list, index, &item, 1);
}
inline HRESULT deleteAt(HYQLIST list, LONG index) { return YqList_DeleteList(list, index, 1, FALSE); }
inline LONG findPtr(HYQLIST list, const void* item)
{
    return list ? YqList_FindSpecificItemRange(list, 0, -1, item) : -1;
}
inline void destroyList(HYQLIST* list)
{
    if (*list)
        YqList_Destroy(*list);
    *list = nullptr;
}

// ---- heap records and names ----
inline void* allocZero(size_t bytes) { return calloc(1, bytes); }
// A prepared copy of the name (at most maxChars, white space stripped) in
// *out; null when nothing is left.  E_OUTOFMEMORY when no buffer can be had.
HRESULT prepareName(LPCSTR name, int maxChars, LPSTR* out);
// Replaces the name in *slot by a prepared copy: S_OK when a name was given,
// 1 when none was (the old name is freed either way), E_OUTOFMEMORY.
HRESULT replaceName(LPSTR* slot, LPCSTR name, int maxChars);
// Loads a text of the program by number (an empty text when missing).
void loadText(UINT id, LPSTR buffer, int size);

// ---- preferences ----
int      prefText(LONG setting, LPSTR buffer, int size);

// ---- shared pieces of the track and event units ----
// Copies a video colour of kind 1 .. 5 into a track's or event's colours:
// E_FAIL for a record that is not video, E_NOTIMPL for another kind, 1 when equal.
HRESULT setVideoColor(LONG eMediaType, YQRGBAFLOAT colors[5], int kind, const YQRGBAFLOAT* color);
// Sets or clears a switch bit: 1 when the word already has it so.
HRESULT setSwitch(DWORD* word, DWORD bit, BOOL on);
// The stream length of the event's active take in event time (at least 1),
// or 0 when the take or its stream cannot be found.
NANOTIME takeStreamLength(YQTRACKEVENT* event, YQREGION* take);
// Wraps a looping take's start into 0 .. S - 1 and makes its length S - start.
void wrapLoopTake(YQREGION* take, NANOTIME s);
// Inserts the event into its track's event list at its sorted place; the index.
LONG insertSorted(YQTRACK* track, YQTRACKEVENT* event);
// Moves an event already in its track's list to its sorted place: the new index.
LONG resort(YQTRACK* track, YQTRACKEVENT* event);
// Makes a track's media-specific part (Track_PrepareMediaPart), and a track
// with it in the list (Project_InsertTrack); without insertEffects a new
// audio track's chain stays empty, for a track whose chain is read next.
HRESULT prepareMediaPart(YQTRACK* track, bool insertEffects);
HRESULT insertTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, HYQLIST list, LONG index, LPCSTR name,
                    bool insertEffects);
// Copies the contents of a track (settings and events with their takes) into
// a fresh track of the same document.
HRESULT copyTrackContents(YQTRACK* dest, YQTRACK* source);
// A copy of the event with its takes and envelopes, not in any list.
HRESULT copyEvent(YQTRACKEVENT** out, YQTRACKEVENT* source, YQTRACK* destTrack);
// Allocates a zeroed event record with its extension.
YQTRACKEVENT* allocEvent(void);
void freeEventRecord(YQTRACKEVENT* event);
// Initialises an emptied event (Event_Free) again in place, as new.
void reinitEvent(YQTRACKEVENT* event, YQPROJECT* doc, YQTRACK* track, LONG type, NANOTIME start, LONG index);
void destroyVideoFxList(HYQLIST* list);

// Texts of the program.
enum : UINT {
    IDS_TRACK_N      = 20736, // "Track $d"
    IDS_UNTITLED     = 21092, // "Untitled"
    IDS_COPY_OF      = 21093, // "Copy of "
    IDS_NEW_GROUP    = 21094, // "New Group"
};

}  // namespace project
