// Effects in the frame path with the test plug-ins of videotestfx.dll: the
// effect adds of the video track and the project's output, the order the
// chains run in; and the Windows half of interop/framefx_test.py, which
// renders ffmpeg's test pictures through the test invert and cross-fade for
// the script to compare with numpy's own arithmetic on ffmpeg's frames.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "talun/envelope.h"
#include "talun/videofx.h"
#include "videofixture.h"
#include "videotestfx.h"
#include "vfxsetup.h"

namespace {

tYQVIDEOPLUGINENTRY (*const pluginEntry)(const CLSID&, LONG) = testPluginEntry;

// A chooser list of entries.
struct Items {
    HYQLIST list = nullptr;
    explicit Items(std::initializer_list<const tYQVIDEOPLUGINENTRY*> entries)
    {
        EXPECT_EQ(S_OK, YqList_CreateExZ(&list, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
        for (const tYQVIDEOPLUGINENTRY* e : entries)
            YqList_InsertList(list, -1, &e, 1);
    }
    ~Items() { YqList_Destroy(list); }
};

NANOTIME at(double s) { return (NANOTIME)(s * YQ_NT_SECOND + 0.5); }

class FrameFx : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        ASSERT_TRUE(testVideoPluginsReady()) << "test video plug-ins not registered";
        setFormat(8, 6, 25);
        ruler = Project_GetVideoRulerTrack(doc);
        ASSERT_NE(nullptr, ruler);
    }
    // Frame 0 of a project without events, through the output slot's render.
    void render(Dib& dst)
    {
        YQVIDEOEXTENSION out{};
        Project_GetVideoFormat(doc, nullptr, &out, nullptr);
        ASSERT_EQ(S_OK, VideoRender_RenderProjectFrameAt(doc, &grey, 25, 0, dst.h, dst.bits(), nullptr, &out, 3));
    }
    YQTRACK* ruler = nullptr;
    const YQRGBAFLOAT grey{0.25f, 0.5f, 0.75f, 1.0f};  // blue, green, red
};

TEST_F(FrameFx, TrackEffectsGoToTheTrackChainWithLanes)
{
    const tYQVIDEOPLUGINENTRY invert = pluginEntry(CLSID_TalunTestInvert, 1);
    Items two{&invert, nullptr, &invert};
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, two.list, 0, TRUE));
    ASSERT_NE(nullptr, ruler->Video.hEffects[0]);
    EXPECT_EQ(2, ruler->Video.hEffects[0]->count) << "the null item is skipped";
    EXPECT_EQ(nullptr, ruler->Video.hEffects[1]) << "no compositor";
    for (LONG cookie : {17, 18}) {
        tYQVIDEOFILTERCACHE* fx = VideoFxChain_FindByCookie(ruler->Video.hEffects[0], cookie);
        ASSERT_NE(nullptr, fx) << cookie;
        tENVELOPE* lane = EnvelopeSet_Find(&ruler->Envelopes, cookie);
        ASSERT_NE(nullptr, lane) << "a keyframe lane per track effect";
        EXPECT_EQ(VIDEOFX_LANE_TYPE, lane->envType);
    }
    EXPECT_TRUE(doc->Undo.fForceModified) << "the project is to be saved";
    // A compositor beside them: its own chain, a cookie and a lane of its
    // own (the two chains share the track's lanes); a second replaces it.
    const tYQVIDEOPLUGINENTRY compositor = pluginEntry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
    Items comp{&compositor};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, comp.list, 0, TRUE));
        ASSERT_NE(nullptr, ruler->Video.hEffects[1]);
        ASSERT_EQ(1, ruler->Video.hEffects[1]->count);
        const LONG cookie = reinterpret_cast<tYQVIDEOFILTERCACHE**>(ruler->Video.hEffects[1]->storage)[0]->cookie;
        EXPECT_EQ(19, cookie) << "new to the effect chain's 17 and 18";
        ASSERT_NE(nullptr, EnvelopeSet_Find(&ruler->Envelopes, cookie));
        for (LONG c : {17, 18})
            EXPECT_NE(nullptr, EnvelopeSet_Find(&ruler->Envelopes, c)) << "round " << round << " lane " << c;
    }
    EXPECT_EQ(2, ruler->Video.hEffects[0]->count);
    // A further track effect takes a cookie new to both chains.
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, Items{&invert}.list, 0, TRUE));
    EXPECT_NE(nullptr, VideoFxChain_FindByCookie(ruler->Video.hEffects[0], 20));
    // An audio track takes none.
    YQTRACK* audio = nullptr;
    ASSERT_EQ(S_OK, Project_InsertTrack(&audio, doc, YQMT_AUDIO, nullptr, -1, "Audio"));
    EXPECT_EQ(E_INVALIDARG, VideoFx_AddTrackEffects(audio, two.list, 0, TRUE));
}

TEST_F(FrameFx, OutputEffectsRunOverTheBackgroundAndTrackEffectsOnlyOverEvents)
{
    Dib plain(8, 6);
    render(plain);
    const BYTE b = plain.at(3, 3)[0], g = plain.at(3, 3)[1], r = plain.at(3, 3)[2];
    EXPECT_NEAR(64, b, 1);
    EXPECT_NEAR(191, r, 1);
    // A track effect without an event: the background is shown as it is.
    const tYQVIDEOPLUGINENTRY invert = pluginEntry(CLSID_TalunTestInvert, 1);
    Items one{&invert};
    ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, one.list, 0, TRUE));
    Dib tracked(8, 6);
    render(tracked);
    EXPECT_EQ(0, memcmp(plain.bits(), tracked.bits(), plain.size()));
    // An output effect inverts every frame.
    ASSERT_EQ(S_OK, VideoFx_AddOutputEffects(doc, one.list));
    ASSERT_NE(nullptr, Project_GetVideoFilterCache(doc));
    EXPECT_EQ(1, Project_GetVideoFilterCache(doc)->count);
    Dib inverted(8, 6);
    render(inverted);
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 8; ++x) {
            EXPECT_EQ(255 - b, inverted.at(x, y)[0]) << x << "," << y;
            EXPECT_EQ(255 - g, inverted.at(x, y)[1]) << x << "," << y;
            EXPECT_EQ(255 - r, inverted.at(x, y)[2]) << x << "," << y;
        }
    // Two output effects: inverted twice, the picture itself.
    ASSERT_EQ(S_OK, VideoFx_AddOutputEffects(doc, one.list));
    Dib twice(8, 6);
    render(twice);
    EXPECT_EQ(0, memcmp(plain.bits(), twice.bits(), plain.size())) << "an even chain ends in the picture";
}

TEST_F(FrameFx, ATransitionWithoutItsPluginShowsTheOverlay)
{
    Dib a(8, 6), b(8, 6), dst(8, 6);
    memset(a.bits(), 10, a.size());
    memset(b.bits(), 200, b.size());
    YQTRACKEVENT carrier{};
    EXPECT_EQ(S_OK, VideoRender_ApplyTransition(&carrier, 0, dst.h, dst.bits(), nullptr, a.h, a.bits(), nullptr, b.h,
                                                b.bits(), nullptr, 3));
    EXPECT_EQ(0, memcmp(dst.bits(), b.bits(), dst.size()));
}

// A rectangle in sub-pixels, columns 2.5 .. 6.5 of an 8 x 6 frame, given
// a plain 4 x 6 picture: copied without a compositor; through the test
// invert (no sub-pixel placement) into the whole pixels inside, 3 .. 5,
// the picture first scaled to their size.
TEST_F(FrameFx, TheCompositorTakesTheWholePixelsOfASubPixelRectangle)
{
    const RECT rect{5 * 16384 / 2, 0, 13 * 16384 / 2, 6 * 16384};
    Dib src(4, 6);
    memset(src.bits(), 200, src.size());
    for (const bool compositor : {false, true}) {
        if (compositor) {
            const tYQVIDEOPLUGINENTRY invert = pluginEntry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
            ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, Items{&invert}.list, 0, TRUE));
        }
        Dib dst(8, 6);
        memset(dst.bits(), 10, dst.size());
        ASSERT_EQ(S_OK, VideoRender_ApplyTrackCompositor(ruler, 0, dst.h, dst.bits(), nullptr, &rect, src.h,
                                                         src.bits(), nullptr, nullptr, nullptr, nullptr,
                                                         0x1000000 | 3));
        for (LONG y = 0; y < 6; ++y) {
            for (LONG x : {0, 1, 7})
                EXPECT_EQ(10, dst.at(x, y)[1]) << "outside, " << x << "," << y << (compositor ? " composited" : "");
            for (LONG x : {3, 4, 5})
                EXPECT_EQ(compositor ? 55 : 200, dst.at(x, y)[1]) << x << "," << y;
            if (compositor) {
                // The partly covered columns are left as they were.
                EXPECT_EQ(10, dst.at(2, y)[1]) << y;
                EXPECT_EQ(10, dst.at(6, y)[1]) << y;
            }
        }
    }
}

// ---- the interop half ----

class DISABLED_FrameFxInterop : public VideoDocument {};

// Each case on a project of its own: the source on the ruler track and the
// effects the case names; frames written as <case>_<frame>.bmp.
TEST_F(DISABLED_FrameFxInterop, RenderTheCases)
{
    ASSERT_TRUE(testVideoPluginsReady());
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty());
    std::ifstream in(out + "cases.txt");
    std::string line;
    const tYQVIDEOPLUGINENTRY invert = pluginEntry(CLSID_TalunTestInvert, 1);
    const tYQVIDEOPLUGINENTRY fade = pluginEntry(CLSID_TalunTestCrossFade, VIDEOFX_KIND_TRANSITION);
    Items inverts{&invert};
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name, file;
        LONG first = 0, count = 0;
        double start = 0;
        s >> name >> file >> first >> count >> start;
        if (name.empty())
            continue;
        ++cases;
        Project_Destroy(doc);
        doc = Project_Create();
        ASSERT_NE(nullptr, doc);
        appdoubles::shell().currentProject = doc;
        setFormat(64, 48, 25);
        YQMEDIA* m = addMedia(out + file);
        ASSERT_NE(nullptr, m);
        YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
        const bool over = name.compare(0, 4, "over") == 0;
        YQTRACKEVENT* base = addRulerEvent(m, at(start), at(over ? 1.2 : 2), 0, at(2));
        ASSERT_NE(nullptr, base);
        if (over) {
            // A narrower picture from 0.4 s on a layer above, no transition:
            // it stands between bars of the base event; after the base's end
            // between bars of the background.
            // A wider one cropped to fill the frame reaches past its edges.
            const bool crop = name.find("crop") != std::string::npos;
            YQMEDIA* source = addMedia(out + (crop ? "wide.avi" : "tall.avi"));
            ASSERT_NE(nullptr, source);
            YQTRACKEVENT* overlay = addRulerEvent(source, at(0.4), at(1.6), 0, at(1.6));
            ASSERT_NE(nullptr, overlay);
            overlay->ixLayer = 1;
            if (crop)
                overlay->Video.fdwVideo |= YQVF_CROP;
            const tYQVIDEOPLUGINENTRY compositor = pluginEntry(CLSID_TalunTestInvert, VIDEOFX_KIND_COMPOSITOR);
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "comp") == 0) {
                ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, Items{&compositor}.list, 0, TRUE));
            }
        }
        if (name == "event") {
            ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(base, &invert, 0));
        } else if (name == "keyed") {
            // The full invert at the event's start (its first keyframe),
            // none from 1 s into the event on, linear between.
            ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(base, &invert, 0));
            tYQVIDEOFILTERCACHE* fx = VideoFxChain_FindByCookie(base->Video.hEffects, 17);
            ASSERT_NE(nullptr, fx);
            ASSERT_EQ(1, VideoFx_GetKeyframeCount(fx));
            const float none = 0.0f;
            const NANOTIME second = at(1);
            LONG index = -1;
            ASSERT_EQ(S_OK, YqVideoKeyframe_Insert(fx, (DWORD)second, (LONG)(second >> 32), YQVFX_CURVE_LINEAR,
                                                   nullptr, &none, sizeof none, &index));
            EXPECT_EQ(1, index);
        } else if (name == "track") {
            ASSERT_EQ(S_OK, VideoFx_AddTrackEffects(ruler, inverts.list, 0, TRUE));
        } else if (name == "output") {
            ASSERT_EQ(S_OK, VideoFx_AddOutputEffects(doc, inverts.list));
        } else if (name == "fade" || name == "fadeback") {
            // The overlay from 0.4 s shows the source from 1 s; the carrier
            // spans the overlap, 0.4 s to the base's end.
            YQTRACKEVENT* overlay = addRulerEvent(m, at(0.4), at(1.6), at(1.0), at(1.0));
            ASSERT_NE(nullptr, overlay);
            overlay->ixLayer = 1;
            ASSERT_EQ(S_OK, VideoFx_AddTransitionAt(doc, ruler, at(0.5), &fade));
            if (name == "fadeback") {
                for (LONG i = 0; i < ruler->hEvents->count; ++i) {
                    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(ruler->hEvents->storage)[i];
                    if (e->ixLayer < 0)
                        e->Video.fdwVideo |= YQVF_REVERSE;
                }
            }
        }
        YQVIDEOEXTENSION format{};
        Project_GetVideoFormat(doc, nullptr, &format, nullptr);
        const YQRGBAFLOAT black{0, 0, 0, 1};
        Dib dst(64, 48);
        for (LONG f = first; f < first + count; ++f) {
            ASSERT_EQ(S_OK, VideoRender_RenderProjectFrameAt(doc, &black, 25, f, dst.h, dst.bits(), nullptr, &format,
                                                             3));
            const std::string path = out + name + "_" + std::to_string(f) + ".bmp";
            ASSERT_TRUE(dst.save(path)) << path;
        }
    }
    EXPECT_GT(cases, 0);
}

}  // namespace
