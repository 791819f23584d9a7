// segments.cpp - the render segments of audio tracks and the automatic
// crossfades, and the end of video tracks.
//
// The build sorts the track's events into a tree: events that overlap the
// one before them only in part follow each other at the top; an event that
// lies wholly inside another is nested in it.  Each top event fades in over
// the event before it (the overlap is its fade-in when automatic crossfades
// decide so), plays, and fades out, its segments stopping where the next
// top event starts; a nested event fades in while its container fades out,
// plays, and fades out while its container fades back in.
#include <vector>
#include "projectinternal.h"
#include "talun/segments.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

NANOTIME lengthOf(const YQTRACKEVENT* e) { return e->ntLength > 0 ? e->ntLength : 0; }
NANOTIME endOf(const YQTRACKEVENT* e) { return e->ntStart + lengthOf(e); }

double gainOf(const YQTRACKEVENT* e)
{
    double g = e->Fade.dGain;
    if (e->fdwState & YQES_NORMALIZE)
        g *= e->Fade.flNormalizeGain;
    return g;
}

// The fade lengths of an event as the segments use them: within its length.
NANOTIME fadeIn(const YQTRACKEVENT* e)
{
    NANOTIME in = e->Fade.ntIn;
    return in < 0 ? 0 : in > lengthOf(e) ? lengthOf(e) : in;
}
NANOTIME fadeOut(const YQTRACKEVENT* e)
{
    NANOTIME out = e->Fade.ntOut, room = lengthOf(e) - fadeIn(e);
    return out < 0 ? 0 : out > room ? room : out;
}

// The ramp codes of segments: the quadratic curves keep their codes, every
// other fade curve is linear.
LONG rampCode(LONG curve) { return (curve == 2 || curve == -2) ? curve : 1; }

DWORD sideFlags(const YQTRACKEVENT* e)
{
    return ((e->fdwState & YQES_LOOP) ? YQSEG_LOOP : 0) | ((e->fdwState & YQES_MUTED) ? YQSEG_NOREAD : 0) |
           ((e->fdwState & YQES_RECORDED) ? YQSEG_SILENT : 0);
}

// A level over time: steady, or a fade curve from l0 at t0 to l1 at t1.
struct Ramp {
    YQTRACKEVENT* event = nullptr;
    bool steady = true;
    LONG curve = 0;
    double l0 = 0, l1 = 0;
    NANOTIME t0 = 0, t1 = 0;
    double at(NANOTIME t) const { return steady ? l0 : Fade_GetLevel(curve, l0, t0, l1, t1, t); }
    static Ramp level(YQTRACKEVENT* e, double l)
    {
        Ramp r;
        r.event = e;
        r.l0 = r.l1 = l;
        return r;
    }
    static Ramp fade(YQTRACKEVENT* e, LONG curve, double l0, NANOTIME t0, double l1, NANOTIME t1)
    {
        Ramp r;
        r.event = e;
        r.steady = false;
        r.curve = curve;
        r.l0 = l0;
        r.l1 = l1;
        r.t0 = t0;
        r.t1 = t1;
        return r;
    }
};

struct Node {
    YQTRACKEVENT* event;
    std::vector<size_t> children;
};

// The segments go straight into the track's list (a fixed-size list): its
// count is raised in large steps, each of which zero-fills its new slots,
// and set to the segments made at the end.  A step the list cannot take
// stops the build with E_OUTOFMEMORY and leaves the list empty.
class SegmentSink {
public:
    SegmentSink(HYQLIST list, LONG expected) : list_(list), expected_(expected > 16 ? expected : 16) {}
    void push(const YQRENDERSEGMENT& s)
    {
        if (FAILED(hr_))
            return;
        if (used_ == room_) {
            const LONG room = room_ == 0 ? expected_ : room_ + room_ / 2;
            hr_ = room > room_ ? YqList_ArrayForceItemCount(list_, room, FALSE) : E_OUTOFMEMORY;
            if (FAILED(hr_))
                return;
            room_ = room;
        }
        reinterpret_cast<YQRENDERSEGMENT*>(list_->storage)[used_++] = s;
    }
    HRESULT finish()
    {
        const HRESULT cut = YqList_ArrayForceItemCount(list_, SUCCEEDED(hr_) ? used_ : 0, FALSE);
        return FAILED(hr_) ? hr_ : cut;
    }

private:
    HYQLIST list_;
    LONG expected_;
    LONG used_ = 0;
    LONG room_ = 0;
    HRESULT hr_ = S_OK;
};

class Builder {
public:
    Builder(bool quick, NANOTIME quickLength, SegmentSink& sink)
        : segments(sink), quick_(quick), quickLength_(quickLength) {}
    SegmentSink& segments;
    std::vector<Node> nodes;

    void emit(NANOTIME start, NANOTIME end, const Ramp& a, const Ramp* b = nullptr, NANOTIME bEnd = 0)
    {
        if (end <= start)
            return;
        YQRENDERSEGMENT s{};
        s.ntStart = start;
        s.ntLength = end - start;
        if (a.event)
            side(s.A, a, start, end, end);
        if (b && b->event)
            side(s.B, *b, start, end, bEnd < end ? bEnd : end);
        segments.push(s);
    }
    void gap(NANOTIME start, NANOTIME end) { emit(start, end, Ramp()); }

    // The level of an event alone at a time: its fade-in, gain or fade-out.
    static double alone(YQTRACKEVENT* e, NANOTIME t)
    {
        const double g = gainOf(e);
        const NANOTIME in = fadeIn(e), out = fadeOut(e), s = e->ntStart, end = endOf(e);
        if (in > 0 && t < s + in)
            return Fade_GetLevel(e->Fade.iCurveIn, 0, s, g, s + in, t);
        if (out > 0 && t > end - out)
            return Fade_GetLevel(e->Fade.iCurveOut, g, end - out, 0, end, t);
        return g;
    }

    // The event alone over [a, b): steady up to its fade-out, then its fade-out.
    void emitAlone(YQTRACKEVENT* e, NANOTIME a, NANOTIME b)
    {
        const NANOTIME fo = endOf(e) - fadeOut(e);
        const NANOTIME split = fo < a ? a : fo > b ? b : fo;
        emit(a, split, Ramp::level(e, gainOf(e)));
        emit(split, b, Ramp::fade(e, e->Fade.iCurveOut, gainOf(e), fo, 0, endOf(e)));
    }

    // The part [from, to) of node's event with its nested events.
    void emitBody(size_t node, NANOTIME from, NANOTIME to)
    {
        YQTRACKEVENT* p = nodes[node].event;
        NANOTIME pos = from, lastEnd = -1;
        const std::vector<size_t>& kids = nodes[node].children;
        for (size_t k = 0; k < kids.size(); ++k) {
            YQTRACKEVENT* c = nodes[kids[k]].event;
            const NANOTIME cs = c->ntStart < pos ? pos : c->ntStart;
            const NANOTIME ce = endOf(c) > to ? to : endOf(c);
            if (ce <= cs)
                continue;
            if (quick_ && !(c->Fade.fdwState & YQFS_TRANSIENT)) {
                // Quick fades hide the edges of an event set into another.
                if (lastEnd <= c->ntStart && c->Fade.ntIn < quickLength_)
                    c->Fade.ntIn = quickLength_;
                const bool alone = k + 1 == kids.size() || nodes[kids[k + 1]].event->ntStart >= endOf(c);
                if (alone && c->Fade.ntOut < quickLength_)
                    c->Fade.ntOut = quickLength_;
                Fade_Clamp(&c->Fade, lengthOf(c));
                c->Fade.fdwState |= YQFS_TRANSIENT;
            }
            emitAlone(p, pos, cs);
            const NANOTIME in = fadeIn(c), out = fadeOut(c), s = c->ntStart, e = endOf(c);
            const double g = gainOf(c);
            const NANOTIME fiEnd = s + in < ce ? s + in : ce;
            if (fiEnd > cs) {
                Ramp a = Ramp::fade(c, c->Fade.iCurveIn, 0, s, g, s + in);
                Ramp b = Ramp::fade(p, c->Fade.iCurveCrossIn, alone(p, s), s, 0, s + in);
                emit(cs, fiEnd, a, &b, s + in);
            }
            const NANOTIME bodyStart = fiEnd > cs ? fiEnd : cs;
            NANOTIME bodyEnd = e - out < ce ? e - out : ce;
            if (bodyEnd < bodyStart)
                bodyEnd = bodyStart;
            emitBody(kids[k], bodyStart, bodyEnd);
            if (ce > bodyEnd) {
                Ramp a = Ramp::fade(c, c->Fade.iCurveOut, g, e - out, 0, e);
                Ramp b = Ramp::fade(p, c->Fade.iCurveCrossOut, 0, e - out, alone(p, e), e);
                emit(bodyEnd, ce, a, &b, e);
            }
            pos = ce;
            lastEnd = e;
        }
        emitAlone(p, pos, to);
    }

private:
    static void side(YQSEGSIDE& s, const Ramp& r, NANOTIME start, NANOTIME end, NANOTIME stop)
    {
        YQTRACKEVENT* e = r.event;
        YQREGION* take = e->pActiveTake;
        s.pEvent = e;
        s.pStream = take ? Take_GetStream(take, YQMT_AUDIO) : nullptr;
        s.ntPosition = (take ? take->ntStrmStart : 0) + (start - e->ntStart);
        s.iCurve = r.steady ? YQSEG_CURVE_STEADY : rampCode(r.curve);
        s.flStartLevel = (float)r.at(start);
        s.flEndLevel = (float)r.at(stop);
        s.ntRampOffset = 0;
        s.ntRampLength = stop - start;
        s.dRate = e->dRate;
        s.fdwFlags = sideFlags(e);
        (void)end;
    }
    bool quick_;
    NANOTIME quickLength_;
};

// The automatic crossfade of an event that follows prev (null: none).
void autoCrossfade(YQTRACKEVENT* prev, YQTRACKEVENT* e)
{
    YQFADE& f = e->Fade;
    const bool sounds = prev && endOf(prev) > e->ntStart;
    if (sounds) {
        const bool excluded = (prev->fdwState & YQES_LOCKED) || (e->fdwState & YQES_LOCKED) ||
                              (prev->Fade.fdwState & YQFS_NOAUTOXFADE) || (f.fdwState & YQFS_NOAUTOXFADE);
        const bool marksDiffer = (prev->fdwState & YQES_SELECTED) != (e->fdwState & YQES_SELECTED) ||
                                 ((prev->Fade.fdwState & YQFS_NEWLEFT) != 0) != ((f.fdwState & YQFS_NEWRIGHT) != 0);
        if (!excluded && marksDiffer) {
            if (!(f.fdwState & YQFS_AUTOXFADE)) {
                f.ntSavedIn = f.ntIn;
                f.fdwState |= YQFS_SAVEDIN;
            }
            NANOTIME overlap = endOf(prev) - e->ntStart;
            f.ntIn = overlap > lengthOf(e) ? lengthOf(e) : overlap;
            f.fdwState |= YQFS_AUTOXFADE;
        }
    } else if ((f.fdwState & YQFS_AUTOXFADE) && !(e->fdwState & YQES_LOCKED)) {
        NANOTIME saved = f.ntSavedIn;
        f.ntIn = saved < 0 ? 0 : saved > lengthOf(e) ? lengthOf(e) : saved;
        f.fdwState &= ~YQFS_AUTOXFADE;
    }
}

// The latest end of the events whose length is not endless.
NANOTIME finiteEnd(YQTRACK* track)
{
    NANOTIME end = 0;
    for (LONG i = 0; i < count(track->hEvents); ++i) {
        YQTRACKEVENT* e = at<YQTRACKEVENT>(track->hEvents, i);
        if (e && e->ntLength != YQ_NT_ENDLESS && endOf(e) > end)
            end = endOf(e);
    }
    return end;
}

}  // namespace

HRESULT Track_BuildAudioSegments(YQTRACK* track)
{
    if (!track)
        return E_INVALIDARG;
    YQPROJECT* doc = track->pProject;
    Exclusive lock(doc);
    const bool autoX = Prefs_Long(YQPREF_AUTOCROSSFADE, 1) != 0;
    const bool quick = Prefs_Long(YQPREF_QUICKFADES, 1) != 0;
    const NANOTIME quickLength = Prefs_Time(YQPREF_QUICKFADELEN, 100000);
    if (!track->hSegments) {
        HRESULT hr = YqList_CreateExZ(&track->hSegments, (LONG)sizeof(YQRENDERSEGMENT), 0, 16, YQLIST_OPT_FIXEDSIZE,
                                      nullptr, nullptr, nullptr);
        if (FAILED(hr))
            return hr;
    }
    // Most events give one segment, some two or three (fades): the list
    // starts with room for one each and grows by half.
    const LONG n = count(track->hEvents);
    HRESULT hr = YqList_ArrayForceItemCount(track->hSegments, 0, FALSE);
    if (FAILED(hr))
        return hr;
    SegmentSink sink(track->hSegments, n + 2);
    Builder b(quick, quickLength, sink);
    // The tree of events: top events, and events nested in the one that holds them.
    std::vector<size_t> roots, open;
    b.nodes.reserve((size_t)n);
    for (LONG i = 0; i < n; ++i) {
        YQTRACKEVENT* e = at<YQTRACKEVENT>(track->hEvents, i);
        if (!e)
            continue;
        if (quick)
            e->Fade.fdwState &= ~YQFS_TRANSIENT;
        while (!open.empty()) {
            YQTRACKEVENT* o = b.nodes[open.back()].event;
            if (e->ntStart < endOf(o) && endOf(e) <= endOf(o))
                break;
            open.pop_back();
        }
        b.nodes.push_back(Node{e, {}});
        const size_t id = b.nodes.size() - 1;
        if (open.empty())
            roots.push_back(id);
        else
            b.nodes[open.back()].children.push_back(id);
        open.push_back(id);
    }
    NANOTIME cursor = 0;
    for (size_t r = 0; r < roots.size(); ++r) {
        YQTRACKEVENT* e = b.nodes[roots[r]].event;
        YQTRACKEVENT* prev = r > 0 ? b.nodes[roots[r - 1]].event : nullptr;
        if (autoX)
            autoCrossfade(prev, e);
        const NANOTIME s = e->ntStart, end = endOf(e);
        if (s > cursor)
            b.gap(cursor, s);
        YQTRACKEVENT* next = r + 1 < roots.size() ? b.nodes[roots[r + 1]].event : nullptr;
        // This event's segments stop where the next one starts.
        const NANOTIME cut = next && next->ntStart < end ? next->ntStart : end;
        NANOTIME pos = s < cursor ? cursor : s;
        const NANOTIME in = fadeIn(e);
        if (in > 0) {
            const NANOTIME fiEnd = s + in < cut ? s + in : cut;
            Ramp a = Ramp::fade(e, e->Fade.iCurveIn, 0, s, gainOf(e), s + in);
            if (prev && endOf(prev) > s) {
                const NANOTIME bEnd = endOf(prev) < s + in ? endOf(prev) : s + in;
                // The event under it falls from the level it has there (its
                // own fade-out may have begun), so that no level jumps.
                Ramp bRamp = Ramp::fade(prev, e->Fade.iCurveCrossIn, Builder::alone(prev, s), s, 0, bEnd);
                b.emit(pos, fiEnd, a, &bRamp, bEnd);
            } else {
                b.emit(pos, fiEnd, a);
            }
            if (fiEnd > pos)
                pos = fiEnd;
        }
        if (cut > pos)
            b.emitBody(roots[r], pos, cut);
        if (cut > cursor)
            cursor = cut;
    }
    if (cursor > 0) {
        b.gap(cursor, YQ_SEGMENT_END);
        YQRENDERSEGMENT closing{};
        closing.ntStart = YQ_SEGMENT_END;
        b.segments.push(closing);
    }
    hr = sink.finish();
    track->ntEnd = cursor >= YQ_NT_ENDLESS ? finiteEnd(track) : cursor;
    for (Node& node : b.nodes)
        node.event->Fade.fdwState &= ~(YQFS_NEWRIGHT | YQFS_NEWLEFT);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT Track_BuildVideoEnd(YQTRACK* track)
{
    if (!track)
        return E_INVALIDARG;
    Exclusive lock(track->pProject);
    HRESULT result = S_OK;
    for (LONG i = 0; i < count(track->hEvents); ++i) {
        YQTRACKEVENT* e = at<YQTRACKEVENT>(track->hEvents, i);
        if (e && !e->hVideoStream)
            result = VideoEvent_OpenStream(e);
    }
    track->ntEnd = finiteEnd(track);
    return result;
}

HRESULT Track_RebuildSegments(YQTRACK* track)
{
    if (!track)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (track->eMediaType == YQMT_AUDIO)
        hr = Track_BuildAudioSegments(track);
    else if (track->eMediaType == YQMT_VIDEO)
        hr = Track_BuildVideoEnd(track);
    track->fdwState &= ~YQTS_REBUILD;
    return hr;
}

LONG Track_GetSegmentCount(YQTRACK* track) { return track ? count(track->hSegments) : 0; }

YQRENDERSEGMENT* Track_GetSegment(YQTRACK* track, LONG index)
{
    if (!track || !track->hSegments || index < 0 || index >= track->hSegments->count)
        return nullptr;
    return reinterpret_cast<YQRENDERSEGMENT*>(track->hSegments->storage) + index;
}
