// projectlength.cpp - the project length and play limit, track numbering,
// and audibility from solo and mute.
#include "projectinternal.h"
#include "talun/segments.h"
#include "talun/engine.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// The program-wide solo media type (0 none, 2 audio, 3 video).
LONG g_soloMediaType = 0;

const LONGLONG kPlayPastEnd = 2 * YQ_NT_SECOND;      // setting 10104
const LONGLONG kMinDisplayLength = 120 * YQ_NT_SECOND; // setting 10075

// The walk stops as soon as f returns false, and the ruler is then not visited. Null entries of
// hTracks are passed on, so f must check its argument.
template <typename F> void forEachTrackAndRuler(YQPROJECT* doc, F f)
{
    for (LONG i = 0; i < count(doc->hTracks); ++i)
        if (!f(at<YQTRACK>(doc->hTracks, i)))
            return;
    if (doc->pVideoRuler)
        f(doc->pVideoRuler);
}

}  // namespace

// The length is the latest ntEnd among the tracks and the video ruler, or 0 when there are none.
// The exclusive lock covers only this walk; the mixer, transport and refresh calls come after its
// release.
HRESULT Project_UpdateLength(YQPROJECT* doc)
{
    if (!doc)
        return E_INVALIDARG;
    bool touched[YQ_BUSES] = {};
    NANOTIME length = 0;
    {
        Exclusive lock(doc);
        forEachTrackAndRuler(doc, [&](YQTRACK* track) {
            if (!track)
                return true;
            // The rebuild must come before ntEnd is read below, or the length would be taken from
            // the old end.
            if (track->fdwState & YQTS_REBUILD) {
                if (track->eMediaType == YQMT_AUDIO && track->Audio.ixOut >= 0 && track->Audio.ixOut < YQ_BUSES)
                    touched[track->Audio.ixOut] = true;
                // The segment build sets the track's end and clears the flag.
                Track_RebuildSegments(track);
            }
            if (track->ntEnd > length)
                length = track->ntEnd;
            return true;
        });
    }
    // During recording only the stored length follows; the mixer nodes and the transport's end
    // position are left alone.
    if (TransportCtl_IsRecording()) {
        if (length != doc->ntLength) {
            doc->ntLength = length;
            refresh(doc, YQPR_LENGTH);
        }
        return S_OK;
    }
    // This precedes the equal-length return because a rebuild can change a bus's content without
    // moving the project's end.
    if (IYQMixer* mixer = Engine_GetMixer()) {
        for (LONG bus = 0; bus < YQ_BUSES; ++bus)
            if (touched[bus])
                mixer->InvalidateNode(1, bus, -1, (DWORD)-1, (DWORD)-1);
    }
    if (length == doc->ntLength)
        return S_OK;
    // With a margin of 2 s and a minimum of 120 s, a 10 s project gets a limit of 120 s and a 300
    // s project 302 s. A longer shown length raises it further. ntLength keeps the length without
    // the margin.
    NANOTIME limit = length + Prefs_Time(10104, kPlayPastEnd);
    NANOTIME minimum = Prefs_Time(10075, kMinDisplayLength);
    if (minimum > limit)
        limit = minimum;
    NANOTIME shown = TrackView_GetShownProjectLength();
    if (shown > limit)
        limit = shown;
    if (IYQTransport* transport = Engine_GetTransport())
        transport->SetEndPosition(limit);
    doc->ntLength = length;
    refresh(doc, YQPR_LENGTH);
    return S_OK;
}

// ixTrack is the position in hTracks, while nNumber counts only the numbered tracks: if the second
// of three has YQTS_NOTNUMBERED, the numbers are 1, -2, 2 and the indexes 0, 1, 2.
void Project_RenumberTracks(YQPROJECT* doc)
{
    Exclusive lock(doc);
    LONG number = 1;
    for (LONG i = 0; i < count(doc->hTracks); ++i) {
        YQTRACK* track = at<YQTRACK>(doc->hTracks, i);
        if (!track)
            continue;
        track->ixTrack = i;
        track->nNumber = (track->fdwState & YQTS_NOTNUMBERED) ? -2 : number++;
    }
    if (doc->pVideoRuler) {
        doc->pVideoRuler->nNumber = YQ_TRACK_RULER;
        doc->pVideoRuler->ixTrack = YQ_TRACK_RULER;
    }
}

// Returns 1 when some track's silenced bit changed, else 0; both are success codes, so SUCCEEDED
// can't tell them apart.
HRESULT Project_UpdateTrackAudibility(YQPROJECT* doc)
{
    bool changed = false;
    {
        Exclusive lock(doc);
        // Solo is gathered per media type in a pass of its own, since a later track's solo can
        // silence an earlier one.
        bool soloed[6] = {};
        for (LONG i = 0; i < count(doc->hTracks); ++i) {
            YQTRACK* track = at<YQTRACK>(doc->hTracks, i);
            if (track && track->eMediaType >= 0 && track->eMediaType <= 5 && (track->fdwState & YQTS_SOLO))
                soloed[track->eMediaType] = true;
        }
        for (LONG i = 0; i < count(doc->hTracks); ++i) {
            YQTRACK* track = at<YQTRACK>(doc->hTracks, i);
            if (!track)
                continue;
            const LONG type = track->eMediaType;
            const bool typeSoloed = type >= 0 && type <= 5 && soloed[type];
            bool silenced;
            // The program-wide type outranks track solo, and solo outranks mute: a track both
            // soloed and muted is heard, unless the program-wide type excludes it.
            if (g_soloMediaType != 0 && type != g_soloMediaType)
                silenced = true;
            else if (typeSoloed)
                silenced = !(track->fdwState & YQTS_SOLO);
            else
                silenced = (track->fdwState & YQTS_MUTE) != 0;
            const DWORD bit = silenced ? YQTS_SILENCED : 0;
            if ((track->fdwState & YQTS_SILENCED) != bit) {
                track->fdwState = (track->fdwState & ~YQTS_SILENCED) | bit;
                changed = true;
            }
        }
    }
    if (IYQMixer* mixer = Engine_GetMixer())
        mixer->InvalidateNode(1, -1, 0, (DWORD)-1, (DWORD)-1);
    return changed ? 1 : 0;
}

// Choosing the active type again switches it off: 2 followed by 2 gives 0. Values other than audio
// and video also mean 0.
HRESULT Project_SetSoloMediaType(YQPROJECT* doc, LONG eMediaType)
{
    LONG type = (eMediaType == YQMT_AUDIO || eMediaType == YQMT_VIDEO) ? eMediaType : 0;
    if (type == g_soloMediaType)
        type = 0;
    if (type == 0 && g_soloMediaType == 0)
        return S_OK;
    Exclusive lock(doc);
    g_soloMediaType = type;
    refresh(doc, YQPR_AUDIBILITY);
    return S_OK;
}

LONG Project_GetSoloMediaType(void) { return g_soloMediaType; }
