// editdetailsedit.cpp - the Track column's typed value: the selected events
// moved onto the typed track under one undoable action.  UI thread
// (editdetailsedit.h).
#include <stdlib.h>
#include "editdetailsedit.h"
#include "editdetailscells.h"
#include "talun/project.h"
#include "talun/undo.h"

namespace {

constexpr LONG kSaveEvents = 1, kSaveAdded = 9;

YQTRACKEVENT* eventAt(HYQLIST list, LONG i) { return reinterpret_cast<YQTRACKEVENT**>(list->storage)[i]; }

// The number at the start of the text (after white space); 0 when none.
LONG readNumber(LPCSTR text)
{
    if (!text)
        return 0;
    char* end = nullptr;
    const long n = strtol(text, &end, 10);
    return end == text ? 0 : (LONG)n;
}

}  // namespace

HRESULT EditDetails_SetTrack(YQPROJECT* doc, HYQLIST events, LPCSTR text)
{
    if (!doc || !events || events->count == 0)
        return S_FALSE;
    HYQLIST tracks = Project_GetTrackList(doc);
    const LONG count = tracks ? tracks->count : 0;
    const LONG n = readNumber(text);
    if (n == 0)
        return S_FALSE;
    if (n < 0 || n > count + 1)
        return E_INVALIDARG;
    // A paste into several cells owns the action its edits belong to.
    const bool grouped = EditDetails_IsGrouping() != FALSE;
    HRESULT hr = grouped ? S_OK : Undo_BeginAction(doc, events->count == 1 ? EDUNDO_MOVEEVENT : EDUNDO_MOVEEVENTS);
    if (FAILED(hr))
        return hr;
    YQTRACK* target = n <= count ? reinterpret_cast<YQTRACK**>(tracks->storage)[n - 1] : nullptr;
    for (LONG i = 0; SUCCEEDED(hr) && i < events->count; ++i) {
        YQTRACKEVENT* e = eventAt(events, i);
        if (!target) {
            // One past the last track: a new track of the first event's type.
            hr = Project_AddTrack(&target, doc, e->eMediaType, -1, nullptr);
            if (SUCCEEDED(hr))
                hr = Undo_SaveTrack(doc, nullptr, target, kSaveAdded, FALSE);
            if (FAILED(hr))
                break;
        }
        if (e->pTrack == target)
            continue;
        if (e->pTrack)
            Undo_SaveTrack(doc, nullptr, e->pTrack, kSaveEvents, FALSE);
        Undo_SaveTrack(doc, nullptr, target, kSaveEvents, FALSE);
        hr = Event_MoveToTrack(doc, target, e, e->ntStart, FALSE);
    }
    if (SUCCEEDED(hr))
        Undo_MarkChanged(doc);
    if (!grouped)
        Undo_EndAction(doc, FALSE);
    Project_AddRefresh(doc, YQPR_EVENTLIST);
    return FAILED(hr) ? hr : S_OK;
}
