// sendcleanup.cpp - the tracks' sends and send envelopes when the mixer
// loses buses or assignable effects: tracks routed to a removed bus go to
// the last bus left, their sends to it are cleared with its envelopes, and
// the sends to the effects after a removed one move down by one.  Called by
// the mixer configuration inside its own undo action; the tracks are
// changed under the project's exclusive lock, the render threads reading
// them under the shared lock.
#include "trackheaderinternal.h"
#include "talun/envelope.h"

using namespace timeline;

namespace {

// Every audio track of the view's project, under the exclusive lock.
template <typename Change> void eachAudioTrack(tTRACKVIEW* v, Change change)
{
    YQPROJECT* doc = v ? v->project : nullptr;
    if (!doc)
        return;
    Project_Lock(doc, TRUE);
    for (LONG i = 0; i < trackCount(v); ++i)
        if (YQTRACK* t = trackAt(v, i); isAudio(t))
            change(doc, t);
    Project_Unlock(doc, TRUE);
}

}  // namespace

void Timeline_RemoveBusSends(tTRACKVIEW* view, LONG bus, LONG newCount)
{
    if (bus < 0 || bus >= YQ_BUSES || newCount < 1)
        return;
    eachAudioTrack(view, [&](YQPROJECT* doc, YQTRACK* t) {
        if (t->Audio.ixOut == bus && bus != newCount - 1) {
            if (bus != 0)
                Undo_SaveProjectItem(doc, nullptr, t, 24, FALSE);
            t->Audio.ixOut = newCount - 1;
        }
        YQSEND& send = t->Audio.aBusSends[bus];
        if (send.flLevel != 0.0f) {
            Undo_SaveProjectItem(doc, nullptr, t, 24, FALSE);
            send.flLevel = 0.0f;
            send.fdwSend &= ~YQSEND_POSTFADER;
        }
        if (EnvelopeSet_Find(&t->Envelopes, bus + 3)) {
            Undo_SaveProjectItem(doc, nullptr, t, 24, FALSE);
            EnvelopeSet_Remove(&t->Envelopes, bus + 3);
        }
    });
    TrackHeader_ResetBusSlider(view, newCount);
    invalidateHeaders(view);
}

void Timeline_RemoveFxSendFromTracks(tTRACKVIEW* view, LONG first, LONG count)
{
    if (first < 0 || count > YQ_FXCHAINS || first >= count)
        return;
    eachAudioTrack(view, [&](YQPROJECT* doc, YQTRACK* t) {
        bool saved = false;
        auto save = [&] {
            if (!saved)
                Undo_SaveTrackPart(doc, t, -1, 24);
            saved = true;
        };
        YQSEND* sends = t->Audio.aFxSends;
        bool used = false;
        for (LONG k = first; k < count; ++k)
            used = used || sends[k].flLevel > 0.0f;
        if (used) {
            save();
            for (LONG k = first; k + 1 < count; ++k)
                sends[k] = sends[k + 1];
            sends[count - 1] = YQSEND{YQSEND_POSTFADER | 0x2, 0.0f};
        }
        if (EnvelopeSet_Find(&t->Envelopes, first + 64)) {
            save();
            EnvelopeSet_Remove(&t->Envelopes, first + 64);
        }
        for (LONG kind = first + 65; kind <= count + 63; ++kind)
            if (tENVELOPE* e = EnvelopeSet_Find(&t->Envelopes, kind)) {
                save();
                e->key = kind - 1;
            }
    });
    TrackHeader_ResetFxSlider(view, count - 1);
    invalidateHeaders(view);
}
