// projectinvariants.h - every invariant of a project document that edits
// must keep: tracks know their document and index, events their track,
// spans are positive and sorted, fades lie inside their events, takes and
// groups point at live records.
#pragma once
#include <set>
#include <string>
#include "talun/project.h"

namespace invariants {

// Walks a document from its tracks down to events, fades and takes, then through its groups, and
// returns a short text for the first broken rule. The track pass also gathers every event it meets
// in a set. Both later passes need that set complete: group members are looked up in it, and then
// each event's link to its group is checked from the other side.
template <typename T> T* item(HYQLIST l, LONG i) { return reinterpret_cast<T**>(l->storage)[i]; }

// Every invariant of the document; the first broken one, or an empty text.
inline std::string brokenInvariant(YQPROJECT* doc)
{
    std::set<YQTRACKEVENT*> alive;
    for (LONG t = 0; t < doc->hTracks->count; ++t) {
        YQTRACK* track = item<YQTRACK>(doc->hTracks, t);
        if (!track || track->pProject != doc || track->ixTrack != t)
            return "track record or index";
        for (LONG i = 0; i < track->hEvents->count; ++i) {
            YQTRACKEVENT* e = item<YQTRACKEVENT>(track->hEvents, i);
            if (e->dwTag != YQTAG_EVENT || e->pTrack != track)
                return "event does not name its track";
            if (e->ntLength <= 0 || e->ntStart < 0)
                return "event span";
            if (i > 0) {
                YQTRACKEVENT* p = item<YQTRACKEVENT>(track->hEvents, i - 1);
                // Events sort by start, and at the same start the longer comes first: lengths 8
                // then 5 pass, 5 then 8 fail, equal ones pass.
                if (p->ntStart > e->ntStart || (p->ntStart == e->ntStart && p->ntLength < e->ntLength))
                    return "events out of order";
            }
            // The two fades may meet but not overlap: in a length of 10, fades of 6 and 4 pass, 6
            // and 5 fail. Subtracting avoids a sum that could overflow.
            if (e->Fade.ntIn < 0 || e->Fade.ntOut < 0 || e->Fade.ntIn > e->ntLength ||
                e->Fade.ntOut > e->ntLength - e->Fade.ntIn)
                return "fades outside the event";
            const LONG takes = Event_GetTakeCount(e);
            for (LONG k = 0; k < takes; ++k) {
                YQREGION* take = Event_GetTake(e, k);
                if (!take || take->dwTag != YQTAG_TAKE || take->pEvent != e)
                    return "dangling take";
            }
            if (e->hTakes && e->pActiveTake && YqList_FindSpecificItemRange(e->hTakes, 0, -1, e->pActiveTake) < 0)
                return "active take missing from the take list";
            alive.insert(e);
        }
    }
    for (LONG g = 0; g < doc->hGroups->count; ++g) {
        YQEVENTGROUP* group = item<YQEVENTGROUP>(doc->hGroups, g);
        for (LONG m = 0; m < group->hMembers->count; ++m) {
            YQTRACKEVENT* e = item<YQTRACKEVENT>(group->hMembers, m);
            // Looked up by address before it is read, so a pointer to a deleted event is reported
            // and not followed.
            if (!alive.count(e))
                return "group member is not a live event";
            if (e->pGroup != group)
                return "member names another group";
        }
    }
    // The reverse direction: finds events that name a group which no longer lists them.
    for (YQTRACKEVENT* e : alive) {
        if (!e->pGroup)
            continue;
        if (YqList_FindSpecificItemRange(doc->hGroups, 0, -1, e->pGroup) < 0)
            return "event names a group that is gone";
        if (YqList_FindSpecificItemRange(e->pGroup->hMembers, 0, -1, e) < 0)
            return "event missing from its group";
    }
    return "";
}

}  // namespace invariants
