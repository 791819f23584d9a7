// Video effect chains with the test plug-ins of videotestfx.dll: cookies,
// keyframe lanes of new effects, transitions dropped on overlaps, and the
// keyframes mirrored into the lanes.
#include <gtest/gtest.h>
#include "talun/envelope.h"
#include "talun/videofx.h"
#include "videofixture.h"
#include "videotestfx.h"
#include "vfxsetup.h"

namespace {

tYQVIDEOPLUGINENTRY entry(const CLSID& clsid, LONG kind)
{
    tYQVIDEOPLUGINENTRY e{};
    e.clsid = clsid;
    e.kind = kind;
    return e;
}

bool pluginsReady()
{
    CoInitialize(nullptr);
    static int state = -1;
    if (state < 0)
        state = setUpTestVideoPlugins() ? 1 : 0;
    return state == 1;
}

NANOTIME at(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

class VideoFx : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        ASSERT_TRUE(pluginsReady()) << "test video plug-ins not registered";
        ruler = Project_GetVideoRulerTrack(doc);
    }
    YQTRACKEVENT* event(NANOTIME start, NANOTIME length, LONG layer = 0)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, ruler, start, length));
        if (e)
            e->ixLayer = layer;
        return e;
    }
    YQTRACKEVENT* carrierOf() const
    {
        for (LONG i = 0; i < ruler->hEvents->count; ++i) {
            YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(ruler->hEvents->storage)[i];
            if (e->ixLayer < 0)
                return e;
        }
        return nullptr;
    }
    YQTRACK* ruler = nullptr;
};

TEST_F(VideoFx, TwoFiltersGetCookies17And18AndTheirLanes)
{
    YQTRACKEVENT* e = event(0, at(4));
    const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
    ASSERT_NE(nullptr, e->Video.hEffects);
    ASSERT_EQ(2, e->Video.hEffects->count);
    tYQVIDEOFILTERCACHE* first = VideoFxChain_FindByCookie(e->Video.hEffects, 17);
    tYQVIDEOFILTERCACHE* second = VideoFxChain_FindByCookie(e->Video.hEffects, 18);
    ASSERT_TRUE(first && second && first != second);
    EXPECT_EQ(nullptr, VideoFxChain_FindByCookie(e->Video.hEffects, 19));
    // Each has its first keyframe at 0 and a lane of type 6 keyed by its cookie.
    for (tYQVIDEOFILTERCACHE* fx : {first, second}) {
        ASSERT_NE(nullptr, fx->blend) << "the invert has keyframes";
        EXPECT_EQ(1, VideoFx_GetKeyframeCount(fx));
        tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, fx->cookie);
        ASSERT_NE(nullptr, lane) << fx->cookie;
        EXPECT_EQ(6u, lane->envType);
        EXPECT_EQ(fx, lane->effect);
    }
    // A keyframe inserted through the lane's owner shows as a lane point.
    const LONG index = VideoFx_InsertKeyframe(at(1), second, &e->Envelopes, TRUE, FALSE, FALSE, FALSE);
    EXPECT_EQ(1, index);
    tENVELOPE* lane = EnvelopeSet_Find(&e->Envelopes, second->cookie);
    ASSERT_EQ(2, lane->points->count);
    EXPECT_EQ(at(1), reinterpret_cast<tENVPOINT*>(lane->points->storage)[1].time);
    EXPECT_EQ(1, VideoFx_InsertKeyframe(at(1), second, &e->Envelopes, TRUE, FALSE, FALSE, TRUE))
        << "found, not added again";
    EXPECT_EQ(2, VideoFx_GetKeyframeCount(second));
    // The first keyframe is never deleted; the second goes with its point.
    VideoFx_DeleteKeyframe(0, second, &e->Envelopes, TRUE, FALSE, FALSE);
    EXPECT_EQ(2, VideoFx_GetKeyframeCount(second));
    VideoFx_DeleteKeyframe(at(1), second, &e->Envelopes, TRUE, FALSE, FALSE);
    EXPECT_EQ(1, VideoFx_GetKeyframeCount(second));
    EXPECT_EQ(1, lane->points->count);
    // A compositor is not an event's effect.
    const tYQVIDEOPLUGINENTRY compositor = entry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &compositor, 0));
    EXPECT_EQ(2, e->Video.hEffects->count);
}

TEST_F(VideoFx, ATransitionSpansExactlyTheOverlap)
{
    const tYQVIDEOPLUGINENTRY fade = entry(CLSID_TalunTestCrossFade, VIDEOFX_KIND_TRANSITION);
    const struct {
        double baseStart, baseLength, overStart, overLength, drop;
        double start, length;
        bool reversed;
    } cases[] = {
        {0, 4, 3, 4, 3.5, 3, 1, false},  // the overlay starts later: forward over [3, 4)
        {2, 4, 0, 3, 2.5, 2, 1, true},   // the overlay starts first: reversed over [2, 3)
        {0, 4, 6, 2, 1.0, 1, 3, false},  // only the base event: to its end
        {10, 1, 20, 1, 15, 15, 5, false},  // empty timeline: 5 seconds
    };
    for (const auto& c : cases) {
        Track_DeleteAllEvents(doc, ruler);
        YQTRACKEVENT* base = event(at(c.baseStart), at(c.baseLength), 0);
        YQTRACKEVENT* over = event(at(c.overStart), at(c.overLength), 1);
        ASSERT_TRUE(base && over);
        ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(base, &fade, at(c.drop))) << c.drop;
        YQTRACKEVENT* carrier = carrierOf();
        ASSERT_NE(nullptr, carrier) << c.drop;
        EXPECT_EQ(-1, carrier->ixLayer);
        EXPECT_EQ(at(c.start), carrier->ntStart) << c.drop;
        EXPECT_EQ(at(c.length), carrier->ntLength) << c.drop;
        EXPECT_EQ(c.reversed, (carrier->Video.fdwVideo & YQVF_REVERSE) != 0) << c.drop;
        ASSERT_NE(nullptr, carrier->Video.hEffects);
        EXPECT_EQ(1, carrier->Video.hEffects->count);
        // A filter on a carrier does nothing; another transition replaces the first.
        const tYQVIDEOPLUGINENTRY invert = entry(CLSID_TalunTestInvert, 1);
        void* before = reinterpret_cast<void**>(carrier->Video.hEffects->storage)[0];
        EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(carrier, &invert, at(c.drop)));
        EXPECT_EQ(1, carrier->Video.hEffects->count);
        EXPECT_EQ(S_OK, VideoFx_AddEffectToEvent(carrier, &fade, at(c.drop)));
        EXPECT_EQ(1, carrier->Video.hEffects->count);
        EXPECT_NE(before, reinterpret_cast<void**>(carrier->Video.hEffects->storage)[0]);
    }
}

}  // namespace
