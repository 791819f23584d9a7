// eventhittest.cpp - the event area's hit test: the row under a point, the
// event of that row under it with its edges, handles and envelope points,
// the edges of the time selection, the cursor each hit code shows and the
// help it opens.
#include "timelineinternal.h"
#include "talun/eventsnap.h"
#include "talun/envlane.h"
#include "talun/segments.h"

using namespace timeline;

namespace {

// Converted to time at the current zoom, this widens the search for events and for the selection's
// edges, so a point just outside a span can still hit it.
constexpr LONG kZonePixels = 4;       // the reach of an edge, in pixels
constexpr LONG kMaxEdgeZone = 5;
constexpr LONG kMinEnvelopeHeight = 30;

// The fallback reaches Prefs_Long as 1 or 0, and any nonzero setting counts as shown.
bool shown(LONG setting, bool fallback) { return Prefs_Long(setting, fallback ? 1 : 0) != 0; }

void setStatus(tTRACKVIEW* v, LPCSTR text)
{
    // Longer text is cut to fit tipText and stays terminated. Empty text clears the tip but still
    // raises the flag.
    lstrcpynA(v->tipText, text, sizeof(v->tipText));
    v->flags |= TVF_TIPWANTED;
}

// The edge of an event's pixel span [F, G) under x, with the inner zone
// that inset leaves (3 for the rows of other media, 5 for audio rows).
DWORD edgeAt(LONG x, LONG f, LONG g, LONG inset)
{
    if (f + 2 < g) {
        // The inset is the width kept for the body, and the rest is shared by the two edges. With
        // inset 3, a span of 10 pixels gives zones of 3 and a body of 4; a span of 20 gives 8, cut
        // to 5. With inset 5, a span of 3 gives -1, raised to 0, so the zones never overlap.
        LONG zone = (g - f - inset) / 2;
        if (zone > kMaxEdgeZone)
            zone = kMaxEdgeZone;
        if (zone < 0)
            zone = 0;
        // Points beyond the span count as its edges too, because callers pass events found a few
        // pixels away from x.
        if (x >= g - zone)
            return TLHIT_RIGHTEDGE;
        if (x < f + zone)
            return TLHIT_LEFTEDGE;
        return TLHIT_BODY;
    }
    // A span of two pixels or less has no inner zones: a point on it is the body, and only points
    // outside are edges.
    if (x >= g)
        return TLHIT_RIGHTEDGE;
    if (x < f)
        return TLHIT_LEFTEDGE;
    return TLHIT_BODY;
}

bool hiddenEvent(const YQTRACKEVENT* e) { return (e->fdwState & YQES_HIDDEN) != 0; }
bool lockedEvent(const YQTRACKEVENT* e) { return (e->fdwState & (YQES_LOCKED | YQES_RECORDED)) != 0; }

bool snapHandleHit(YQTRACK* t, YQTRACKEVENT* e, int x, int y)
{
    if (!shown(EVPREF_SNAPMARKS, true))
        return false;
    // The geometry comes from the row state that Timeline_LayoutRows fills in, so the handles are
    // tested against the last layout.
    const tTRACKROWSTATE* rs = TrackRow_Get(t);
    tEVENTSNAPROW row{rs->leftTime, rs->span, rs->rect};
    return EnvLane_HitTestHandle(e, &row, x, y) != FALSE;
}

// The events of a track overlapping [from, to), in index order.
LONG eventsNear(YQTRACK* t, NANOTIME from, NANOTIME to, YQTRACKEVENT** out, LONG max)
{
    LONG n = 0;
    for (LONG i = 0; i < count(t->hEvents) && n < max; ++i) {
        YQTRACKEVENT* e = ptrAt<YQTRACKEVENT>(t->hEvents, i);
        // Both comparisons are strict. For the range 100 to 200, an event ending at 100 or
        // starting at 200 is left out.
        if (e && e->ntStart < to && eventEnd(e) > from)
            out[n++] = e;
    }
    return n;
}

// Size of the candidate arrays on the stack. eventsNear stops when one is full, so events of
// higher index are then not considered.
constexpr LONG kMaxCandidates = 64;

// The events of a row of other media than audio.
DWORD hitTrackEvents(tTRACKVIEW* v, tTIMELINESTATE* s, YQTRACK* t, int x, int y, NANOTIME time)
{
    const NANOTIME d = pixelsToTime(v, kZonePixels);
    YQTRACKEVENT* found[kMaxCandidates];
    const LONG all = eventsNear(t, time - d, time + d, found, kMaxCandidates);
    YQTRACKEVENT* cand[kMaxCandidates];
    LONG n = 0;
    YQTRACKEVENT* preferred = nullptr;
    for (LONG i = 0; i < all; ++i)
        if (!hiddenEvent(found[i])) {
            cand[n++] = found[i];
            // The first selected event in index order is preferred, while cand keeps the visible
            // events in that same order.
            if (!preferred && (found[i]->fdwState & YQES_SELECTED))
                preferred = found[i];
        }
    if (n == 0)
        return TLHIT_ROW;
    // Without a selected event the one with the highest index wins.
    YQTRACKEVENT* chosen = preferred ? preferred : cand[n - 1];
    s->hit.event = cand[n - 1];
    // Handles: the chosen event first, then the others from the last.
    for (LONG k = -1; k < n; ++k) {
        // With three candidates the order is the chosen event, then cand[2], cand[1] and cand[0],
        // leaving out the chosen one when it comes round again.
        YQTRACKEVENT* e = k < 0 ? chosen : cand[n - 1 - k];
        if (k >= 0 && e == chosen)
            continue;
        // Handles and envelope points are tried on all candidates before any edge, so a handle
        // lying on an event's edge can still be grabbed.
        if (snapHandleHit(t, e, x, y)) {
            s->hit.event = e;
            char text[60];
            Timeline_FormatSnapOffsetText(text, sizeof(text), e->ntSnapOffset);
            setStatus(v, text);
            return TLHIT_SNAPOFFSET;
        }
        const tEVENTVIEWSTATE* vs = EventView_Get(e);
        if (shown(EVPREF_EVENTENVELOPES, true) && e->Envelopes.envelopes && count(e->Envelopes.envelopes) > 0 &&
            vs->visibleHeight >= Prefs_Long(EVPREF_MINENVHEIGHT, kMinEnvelopeHeight) && vs->visibleWidth >= 12) {
            // Zero means no hit. A nonzero result is added to the TLHIT_EVENTENV base, and
            // Timeline_DataPaneCursor takes it out again with the mask 0xFF.
            const DWORD point = EnvelopeSet_HitTest(&e->Envelopes, x, y, -1);
            if (point) {
                s->hit.event = e;
                char text[60] = "";
                if (EnvelopeSet_HitTestPoints(&e->Envelopes, x, y, point, text, sizeof(text)))
                    setStatus(v, text);
                return TLHIT_EVENTENV + point;
            }
        }
        if (n < 2)
            break;
    }
    // The body and edges of the chosen event, else an edge of another.
    DWORD code = edgeAt(x, startPixel(v, chosen->ntStart), endPixel(v, eventEnd(chosen)), 3);
    s->hit.event = chosen;
    // A neighbour's edge counts only where the chosen event reports its body, so the chosen
    // event's own edges keep priority.
    if (code == TLHIT_BODY && n > 1)
        for (LONG k = n - 1; k >= 0; --k) {
            YQTRACKEVENT* e = cand[k];
            if (e == chosen)
                continue;
            const DWORD other = edgeAt(x, startPixel(v, e->ntStart), endPixel(v, eventEnd(e)), 3);
            if (other != TLHIT_BODY) {
                s->hit.event = e;
                code = other;
                break;
            }
        }
    // Tested last because the loop above may have moved the hit to another event. It replaces body
    // and edge codes; handle and envelope hits have already returned.
    if (lockedEvent(s->hit.event))
        code = TLHIT_LOCKED;
    return code;
}

// The segment of an audio track that holds a time.
const YQRENDERSEGMENT* segmentAt(YQTRACK* t, NANOTIME time)
{
    for (LONG i = 0; i < Track_GetSegmentCount(t); ++i) {
        const YQRENDERSEGMENT* s = Track_GetSegment(t, i);
        // The end is exclusive, so a time on the border of two adjoining segments belongs to the
        // later one. In a gap the result is null.
        if (s && s->ntStart <= time && time < s->ntStart + s->ntLength)
            return s;
    }
    return nullptr;
}

// The distance of a time from an event's span (0 inside).
NANOTIME distanceTo(const YQTRACKEVENT* e, NANOTIME time)
{
    if (time < e->ntStart)
        return e->ntStart - time;
    const NANOTIME end = eventEnd(e);
    // The extra 1 keeps the exclusive end outside the span. For an event from 100 to 200, time 199
    // gives 0 and 200 gives 1, so an event starting at 200 is nearer there.
    return time >= end ? time - end + 1 : 0;
}

// The events of an audio row, nearest first.
DWORD hitAudioEvents(tTRACKVIEW* v, tTIMELINESTATE* s, YQTRACK* t, int x, int y, NANOTIME time)
{
    const NANOTIME d = pixelsToTime(v, kZonePixels);
    YQTRACKEVENT* cand[kMaxCandidates];
    // The upper bound is exclusive, so the 1 lets in an event that starts exactly d after the
    // point.
    const LONG n = eventsNear(t, time - d, time + d + 1, cand, kMaxCandidates);
    if (n == 0)
        return TLHIT_ROW;
    bool used[kMaxCandidates] = {};
    DWORD code = TLHIT_ROW;
    for (LONG round = 0; round < n; ++round) {
        LONG best = -1;
        // Each round picks the nearest event not yet tried. The strict comparison gives a tie to
        // the lower index.
        for (LONG i = 0; i < n; ++i)
            if (!used[i] && (best < 0 || distanceTo(cand[i], time) < distanceTo(cand[best], time)))
                best = i;
        used[best] = true;
        YQTRACKEVENT* e = cand[best];
        // Set before the tests so that each return below leaves the event it speaks of in the hit.
        // A plain body hit lets the search go on, and the hit then moves to the next nearest
        // event.
        s->hit.event = e;
        // A locked event ends the search before its handles and edges are looked at.
        if (lockedEvent(e))
            return TLHIT_LOCKED;
        const LONG b = startPixel(v, e->ntStart), a = endPixel(v, eventEnd(e));
        if (a - b > 11 && snapHandleHit(t, e, x, y))
            return TLHIT_SNAPOFFSET;
        code = edgeAt(x, b, a, 5);
        if (a - b > 12 && shown(TLPREF_FADEHANDLES, true)) {
            const DWORD handle = EventFade_HitTestHandles(v, segmentAt(t, time), 0, y, time);
            if (handle != EFH_NONE) {
                const tEVENTVIEWSTATE* vs = EventView_Get(e);
                const LONG height = vs->visibleRect.bottom - vs->visibleRect.top;
                const bool lowerHalf = y >= vs->visibleRect.top + height / 2;
                // In a low event the lower half stays free for the body, except under the gain
                // handle. With the top at 100 and a height of 30, a fade handle found at y 115 or
                // below gives way to the body.
                if (code == TLHIT_BODY && handle != EFH_GAIN && height < 36 && lowerHalf)
                    return TLHIT_BODY;
                // The fade-in and fade-out handles win even over an edge; other handles replace
                // only the body.
                if (code == TLHIT_BODY || handle == EFH_FADEIN || handle == EFH_FADEOUT) {
                    code = TLHIT_FADE + handle;
                    setStatus(v, "");
                }
            }
        }
        if (code != TLHIT_BODY)
            return code;
    }
    return code;
}

DWORD hitTest(tTRACKVIEW* v, tTIMELINESTATE* s, int x, int y)
{
    const LONG row = Timeline_TrackIndexAtY(v, y);
    // Cleared first, so no row or event of an earlier test survives when this one finds nothing.
    s->hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
    DWORD code = TLHIT_NONE;
    // Timeline_TrackIndexAtY can return a code instead of a row, so the index is checked before it
    // is used.
    YQTRACK* t = row >= 0 ? trackAt(v, row) : nullptr;
    const NANOTIME time = TrackView_XToTime(v, x);
    if (t && !Track_IsHidden(t)) {
        s->hit.ixTrack = row;
        s->hit.track = t;
        code = TLHIT_ROW;
        if (shown(EVPREF_TRACKENVELOPES, true) && t->Envelopes.envelopes && count(t->Envelopes.envelopes) > 0) {
            const DWORD point = EnvelopeSet_HitTest(&t->Envelopes, x, y, -1);
            // Envelope points of the track come before its events, and such a hit leaves the event
            // empty.
            if (point) {
                char text[60] = "";
                if (EnvelopeSet_HitTestPoints(&t->Envelopes, x, y, point, text, sizeof(text)))
                    setStatus(v, text);
                return TLHIT_TRACKENV + point;
            }
        }
        if (t->eMediaType != YQMT_AUDIO)
            code = hitTrackEvents(v, s, t, x, y, time);
        else if (isRecording(v))
            code = TLHIT_ROW;
        else
            code = hitAudioEvents(v, s, t, x, y, time);
        // The row tests set only the event pointer, so its index is looked up here for both kinds
        // of row.
        if (s->hit.event)
            s->hit.ixEvent = Event_GetIndex(v->project, s->hit.event);
        // Handles, edges and envelope points beat the selection. Empty row, body and locked hits
        // go on, since an edge of the selection may lie over them.
        if (code != TLHIT_NONE && code != TLHIT_ROW && code != TLHIT_BODY && code != TLHIT_LOCKED)
            return code;
    }
    NANOTIME lo = 0, length = 0;
    TrackView_GetSelectionRange(v, &lo, &length);
    if (length > 0) {
        const NANOTIME hi = lo + length, d = pixelsToTime(v, kZonePixels);
        if (lo - d <= time && time < hi + d) {
            // At most a third of the selection, so its middle stays open to what lies below. With
            // d 40 and a selection from 1000 to 1090 the zone is 30: times before 1030 hit the
            // start, times from 1060 the end.
            const NANOTIME zone = d < length / 3 ? d : length / 3;
            if (time < (lo + zone < hi ? lo + zone : hi))
                return TLHIT_SELSTART;
            if (time >= hi - zone)
                return TLHIT_SELEND;
        }
    }
    return code;
}

}  // namespace

namespace timeline {

LONG startPixel(const tTRACKVIEW* v, NANOTIME t) { return TrackView_TimeToX(v, t); }

LONG endPixel(const tTRACKVIEW* v, NANOTIME t)
{
    // Keeps the division below from a zero span.
    if (v->viewSpan == 0)
        return -1;
    // Rounded up because the end is exclusive: a pixel the event covers only in part still belongs
    // to it. With left 100, 800 pixels for a span of 1000 and t 501 units after leftTime, 500.8
    // becomes 501.
    const double x = v->dataRect.left + ceil((double)(t - v->leftTime) * v->scaleWidth / (double)v->viewSpan);
    // Limited while still a double, as a far-off time could exceed what a LONG holds.
    return x < -0x4000 ? -0x4000 : (x > 0x3FFF ? 0x3FFF : (LONG)x);
}

}  // namespace timeline

DWORD Timeline_DataPaneHitTest(tTRACKVIEW* view, tTVPANE*, int x, int y)
{
    tTIMELINESTATE* s = Timeline_State(view);
    // A frozen view shows a document that a job is changing: nothing in
    // it is hit until the job hands it back.
    if (!s || (view->flags & TVF_FROZEN))
        return TLHIT_NONE;
    // The early return above leaves the hit in the state untouched, so the returned code must be
    // looked at before the hit is read.
    return hitTest(view, s, x, y);
}

UINT Timeline_DataPaneCursor(tTRACKVIEW* view, tTVPANE*, DWORD hitCode)
{
    const DWORD code = hitCode & 0xFFFF;
    // Tools 2 and 3 show one cursor wherever the point is, and tool 1 reacts only to event
    // envelopes. Other tools go on to the choice by hit code.
    switch (TrackView_GetEditTool(view)) {
    case 1:
        return (code & 0xF00) == TLHIT_EVENTENV ? EnvLane_CursorForHit(code & 0xFF) : 0x7F00;
    case 2:
        return 234;
    case 3:
        return 103;
    default:
        break;
    }
    // The bits 0xF00 name the family of the hit and the low byte the part within it, so these
    // ranges are tested before the single codes.
    if ((code & 0xF00) == TLHIT_EVENTENV || (code & 0xF00) == TLHIT_TRACKENV)
        return EnvLane_CursorForHit(code & 0xFF);
    if ((code & 0xF00) == TLHIT_FADE)
        return EventFade_CursorForHandle(code & 0xFF);
    switch (code) {
    case TLHIT_LEFTEDGE: return 116;
    case TLHIT_RIGHTEDGE: return 117;
    case TLHIT_SNAPOFFSET: return 224;
    case TLHIT_SELSTART:
    case TLHIT_SELEND: return 112;
    default: return 0x7F00;
    }
}

DWORD Timeline_HelpTopic(DWORD hitCode, BOOL* contextHelp)
{
    // Callers may pass bits above the low 16 along with the code; they play no part in the topic.
    const DWORD code = hitCode & 0xFFFF;
    *contextHelp = TRUE;
    if ((code & 0xF00) == TLHIT_TRACKENV)
        return 37200;
    if ((code & 0xF00) == TLHIT_FADE)
        return 37250;
    if (code == TLHIT_SNAPOFFSET)
        return 37300;
    *contextHelp = FALSE;
    switch (code) {
    case TLHIT_ROW: return 37050;
    case TLHIT_BODY:
    case TLHIT_LEFTEDGE:
    case TLHIT_RIGHTEDGE:
    case TLHIT_LOCKED: return 37100;
    default: return 37000;
    }
}

void Timeline_DataPaneHelp(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    BOOL context = FALSE;
    // This runs a full hit test, so asking for help also renews the stored hit and may set the tip
    // text.
    const DWORD topic = Timeline_HelpTopic(Timeline_DataPaneHitTest(view, pane, x, y) | pane->paneId, &context);
    if (context)
        YqHelp_ContextHelp(0, MainFrame_GetWindow(), topic, 8, nullptr);
    else
        YqHelp_ContextPopupHelp(0, view->hwnd, topic, 0, nullptr, nullptr);
}
