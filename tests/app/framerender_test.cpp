// The picture of the video ruler track: the media frame an event shows at
// a project frame, the events found at a time, the render callback's
// sequence numbers; and the Windows half of interop/framerender_test.py,
// which renders projects on ffmpeg's test pictures for the script to
// compare with ffmpeg's own frames.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "appfixture.h"
#include "talun/videomotion.h"
#include "videofixture.h"
#include "projectreach.h"

namespace {

class FrameRender : public AppDocument {};

TEST_F(FrameRender, TheMediaFrameOfAnEvent)
{
    // A 10 fps stream of 100 frames; the project counts 25 frames a second.
    TestMedia media(YQMT_VIDEO, sec(10), 100);
    YQTRACK* track = addTrack(YQMT_VIDEO);
    YQTRACKEVENT* e = addEvent(track, sec(2), sec(4));
    addTake(e, media, sec(1), sec(1));  // media frames 10..19, looping
    const struct {
        LONGLONG frame;
        DWORD state;
        LONGLONG media;
    } cases[] = {
        {49, 0, -1},                 // before the start
        {50, 0, 10},                 // at the start: the take's first frame
        {52, 0, 10},                 // 0.08 s in: still frame 10 at 10 fps
        {53, 0, 11},                 // 0.12 s
        {74, 0, 19},                 // 0.96 s: the take's last frame
        {75, 0, 10},                 // 1.0 s: the take loops
        {149, 0, 19},                // the last frame of the event
        {150, 0, -1},                // the end is outside
        {50, YQES_BACKWARDS, 19},    // backwards: from the take's end
        {74, YQES_BACKWARDS, 10},
        {75, YQES_BACKWARDS, 19},
    };
    for (const auto& c : cases) {
        e->fdwState = (e->fdwState & ~YQES_BACKWARDS) | c.state;
        EXPECT_EQ(c.media, VideoEvent_MediaFrameAt(c.frame, 25.0, e)) << c.frame << " state " << c.state;
    }
    e->fdwState &= ~YQES_BACKWARDS;
    // Clamped to the stream's frames.
    media.stream.Video.cfStart = 12;
    EXPECT_EQ(12, VideoEvent_MediaFrameAt(50, 25.0, e));
    media.stream.Video.cfStart = 0;
    media.stream.Video.cfLength = 15;
    EXPECT_EQ(14, VideoEvent_MediaFrameAt(74, 25.0, e));
    // A generated event (no take) counts its own frames.
    YQTRACKEVENT* g = addEvent(track, sec(8), sec(1));
    EXPECT_EQ(0, VideoEvent_MediaFrameAt(200, 25.0, g));
    EXPECT_EQ(24, VideoEvent_MediaFrameAt(224, 25.0, g));
    EXPECT_EQ(-1, VideoEvent_MediaFrameAt(225, 25.0, g));
    EXPECT_EQ(-1, VideoEvent_MediaFrameAt(50, 25.0, nullptr));
}

TEST_F(FrameRender, TheEventsAtATime)
{
    YQTRACK* track = addTrack(YQMT_VIDEO);
    YQTRACKEVENT* base1 = addEvent(track, sec(0), sec(4));
    YQTRACKEVENT* base2 = addEvent(track, sec(1), sec(4));
    YQTRACKEVENT* over = addEvent(track, sec(2), sec(2));
    base1->ixLayer = base2->ixLayer = 0;
    over->ixLayer = 1;
    YQTRACKEVENT* carrier = addEvent(track, sec(2), sec(1));
    carrier->ixLayer = -1;
    const struct {
        NANOTIME time;
        YQTRACKEVENT *base, *overlay, *carrier;
    } cases[] = {
        {sec(0.5), base1, nullptr, nullptr},
        {sec(1.5), base1, nullptr, nullptr},  // two base events: the first in start order
        {sec(2.5), base1, over, carrier},
        {sec(4.5), base2, nullptr, nullptr},
        {sec(6), nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        YQTRACKEVENT *b = nullptr, *o = nullptr, *t = nullptr;
        EXPECT_EQ(S_OK, VideoTrack_FindEventsAt(doc, track, c.time, sec(0.02), &b, &o, &t));
        EXPECT_EQ(c.base, b) << c.time;
        EXPECT_EQ(c.overlay, o) << c.time;
        EXPECT_EQ(c.carrier, t) << c.time;
    }
    base1->fdwState |= YQES_MUTED;
    YQTRACKEVENT* b = nullptr;
    VideoTrack_FindEventsAt(doc, track, sec(1.5), sec(0.02), &b, nullptr, nullptr);
    EXPECT_EQ(base2, b) << "a skipped event is left out";
    // An event that ends at the time is not at it.
    VideoTrack_FindEventsAt(doc, track, sec(5) - 0, sec(0.02), &b, nullptr, nullptr);
    EXPECT_EQ(nullptr, b);
}

class FrameRenderSlot : public VideoDocument {};

TEST_F(FrameRenderSlot, SequenceNumbersSpareRedraws)
{
    setFormat(32, 24, 25);
    ASSERT_GT(Project_GetVideoOutputCount(doc, FALSE), 0) << "the engine lists its screen outputs";
    ASSERT_EQ(S_OK, Project_SelectVideoOutput(doc, 0, FALSE));
    YQVIDEOOUTPUT* slot = Project_GetVideoOutput(doc, 0, nullptr);
    ASSERT_NE(nullptr, slot);
    YQVIDEOEXTENSION out{};
    Project_GetVideoFormat(doc, nullptr, &out, nullptr);
    out.dFPS = 25;
    Dib dst(32, 24);
    LONG seq = -1;
    ASSERT_EQ(S_OK, VideoPreview_RenderFrame(5, slot, dst.h, dst.bits(), &out, nullptr, &seq, 3));
    EXPECT_EQ(0, seq);
    memset(dst.bits(), 0x55, dst.size());
    EXPECT_EQ(1, VideoPreview_RenderFrame(5, slot, dst.h, dst.bits(), &out, nullptr, &seq, 3));
    EXPECT_EQ(0x55, dst.bits()[0]) << "nothing drawn the second time";
    for (LONG i = 1; i <= 12; ++i) {
        ASSERT_EQ(S_OK, VideoPreview_RenderFrame(5 + i, slot, dst.h, dst.bits(), &out, nullptr, &seq, 3));
        EXPECT_EQ(i % 11, seq) << "the number wraps from 10 to 0";
    }
    EXPECT_EQ(0, dst.bits()[0]) << "no event: the black background";
    LONG none = -1;
    EXPECT_EQ(S_OK, VideoPreview_RenderFrame(17, slot, dst.h, dst.bits(), &out, nullptr, &none, 3))
        << "a caller without a number always draws";
    EXPECT_EQ(E_FAIL, VideoPreview_RenderFrame(5, nullptr, dst.h, dst.bits(), &out, nullptr, &seq, 3));
    EXPECT_EQ(0, dst.at(0, 0)[0]);
    EXPECT_EQ(255, dst.at(0, 0)[2]) << "no slot: opaque red";
    // The fetch callback without an event: nothing to show, the background.
    const BITMAPINFOHEADER* h = nullptr;
    const void* bits = nullptr;
    IUnknown* reader = nullptr;
    YQRGBAFLOAT colour{9, 9, 9, 9};
    LONG fseq = -1;
    EXPECT_EQ(1, VideoPreview_FetchFrame(3, slot, &h, &out, &bits, &fseq, &reader, &colour));
    EXPECT_EQ(nullptr, reader);
    EXPECT_FLOAT_EQ(1.0f, colour.a);
    EXPECT_FLOAT_EQ(0.0f, colour.r);
}

TEST_F(FrameRenderSlot, TheTimingOverlaySitsAtTheBottom)
{
    setFormat(160, 120, 25);
    ASSERT_EQ(S_OK, Project_SelectVideoOutput(doc, 0, FALSE));
    YQVIDEOOUTPUT* slot = Project_GetVideoOutput(doc, 0, nullptr);
    ASSERT_NE(nullptr, slot);
    ASSERT_NE(nullptr, slot->Overlay.hdc) << "the slot has its text bitmap";
    const LONG textHeight = abs(slot->Overlay.bmi.bmiHeader.biHeight);
    ASSERT_GT(textHeight, 0);
    YQVIDEOEXTENSION out{};
    Project_GetVideoFormat(doc, nullptr, &out, nullptr);
    out.dFPS = 25;
    Dib plain(160, 120), burnt(160, 120);
    LONG seq = -1;
    ASSERT_EQ(S_OK, VideoPreview_RenderFrame(7, slot, plain.h, plain.bits(), &out, nullptr, &seq, 3));
    appdoubles::setPref<LONG>(YQPREF_VIDEOBURNIN, 1);
    seq = -1;
    ASSERT_EQ(S_OK, VideoPreview_RenderFrame(9, slot, burnt.h, burnt.bits(), &out, nullptr, &seq, 3));
    // The rows above the overlay are the picture; the overlay's rows hold
    // the text's white background and its black letters.
    const LONG top = 120 - textHeight - 2;
    ASSERT_GT(top, 0);
    for (LONG y = 0; y < top; ++y)
        ASSERT_EQ(0, memcmp(plain.at(0, y), burnt.at(0, y), 160 * 3)) << "row " << y;
    int white = 0, black = 0;
    for (LONG y = top; y < 118; ++y)
        for (LONG x = 2; x < 158; ++x) {
            const BYTE* p = burnt.at(x, y);
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
            black += p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
    EXPECT_GT(white, 156 * (118 - top) / 2) << "the text's background";
    EXPECT_GT(black, 20) << "and its letters";
    EXPECT_EQ(0, memcmp(plain.at(0, 119), burnt.at(0, 119), 160 * 3)) << "the last two rows stay the picture";
    EXPECT_EQ(1, slot->aFrameInfo[0][1]) << "one call counted";
    EXPECT_EQ(9, slot->aFrameInfo[0][2]) << "the frame shown";
    // The same frame again: skipped, still counted and marked.
    EXPECT_EQ(1, VideoPreview_RenderFrame(9, slot, burnt.h, burnt.bits(), &out, nullptr, &seq, 3));
    EXPECT_EQ(2, slot->aFrameInfo[0][1]);
    appdoubles::setPref<LONG>(YQPREF_VIDEOBURNIN, 0);
}

// ---- the interop half ----

// One case of the script: the lines of cases.txt.
struct Case {
    std::string name, file;
    double fps = 25, start = 0, length = 0, offset = 0, take = 0;
    LONG reversed = 0, flags = 1, width = 64, height = 48, interlace = 0, frames = 0, fetch = 0;
    float bar[3] = {0, 0, 0};
    float box[4] = {0, 0, 0, 0};  // the event's pan/crop box, left top right bottom (none when empty)
};

std::vector<Case> readCases(const std::string& path)
{
    std::vector<Case> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Case c;
        s >> c.name >> c.file >> c.fps >> c.start >> c.length >> c.offset >> c.take >> c.reversed >> c.flags >>
            c.width >> c.height >> c.interlace >> c.frames >> c.fetch >> c.bar[0] >> c.bar[1] >> c.bar[2] >> c.box[0] >>
            c.box[1] >> c.box[2] >> c.box[3];
        if (!c.name.empty())
            cases.push_back(c);
    }
    return cases;
}

class DISABLED_FrameRenderInterop : public VideoDocument {};

TEST_F(DISABLED_FrameRenderInterop, RenderTheCases)
{
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty());
    const std::vector<Case> cases = readCases(out + "cases.txt");
    ASSERT_FALSE(cases.empty());
    for (const Case& c : cases) {
        Project_Destroy(doc);
        doc = Project_Create();
        ASSERT_NE(nullptr, doc);
        appdoubles::shell().currentProject = doc;
        setFormat(c.width, c.height, c.fps, c.interlace);
        YQMEDIA* m = addMedia(out + c.file);
        ASSERT_NE(nullptr, m);
        YQTRACKEVENT* e = addRulerEvent(m, sec(c.start), sec(c.length), sec(c.offset), sec(c.take));
        ASSERT_NE(nullptr, e);
        if (c.reversed)
            e->fdwState |= YQES_BACKWARDS;
        e->Video.fdwVideo = (DWORD)c.flags;
        e->Video.aColors[0] = YQRGBAFLOAT{c.bar[2], c.bar[1], c.bar[0], 1.0f};
        if (c.box[2] > c.box[0]) {
            tVIDEOMOTION* motion = VideoMotion_Of(&e->Video.PanCrop);
            ASSERT_EQ(S_OK, VideoMotion_InitData(motion, e, 0, FALSE)) << c.name;
            ASSERT_EQ(1, VideoMotion_KeyframeCount(motion));
            MotionShape_FromRect(&VideoMotion_Keyframe(motion, 0)->shape, c.box[0], c.box[1], c.box[2], c.box[3]);
        }
        ASSERT_EQ(S_OK, Project_SelectVideoOutput(doc, 0, FALSE)) << c.name;
        YQVIDEOOUTPUT* slot = Project_GetVideoOutput(doc, 0, nullptr);
        ASSERT_NE(nullptr, slot);
        YQVIDEOEXTENSION format{};
        Project_GetVideoFormat(doc, nullptr, &format, nullptr);
        Dib dst(c.width, c.height);
        for (LONG f = 0; f < c.frames; ++f) {
            const std::string name = out + c.name + "_" + std::to_string(f) + ".bmp";
            if (c.fetch) {
                const BITMAPINFOHEADER* h = nullptr;
                const void* bits = nullptr;
                IUnknown* reader = nullptr;
                LONG seq = -1;
                const HRESULT hr = VideoPreview_FetchFrame(f, slot, &h, &format, &bits, &seq, &reader, nullptr);
                ASSERT_TRUE(hr == S_OK || hr == 1) << c.name << " " << f << " " << std::hex << hr;
                if (hr == S_OK) {
                    ASSERT_EQ(c.width, h->biWidth);
                    // The reader's own picture: bottom-up, or top-down with a negative height.
                    const size_t pitch = dst.size() / (size_t)c.height;
                    for (LONG r = 0; r < c.height; ++r)
                        memcpy(dst.bits() + pitch * (size_t)(h->biHeight < 0 ? c.height - 1 - r : r),
                               static_cast<const BYTE*>(bits) + pitch * (size_t)r, pitch);
                    // The same frame under the same number: nothing new.
                    const BITMAPINFOHEADER* h2 = nullptr;
                    IUnknown* r2 = nullptr;
                    EXPECT_EQ(1, VideoPreview_FetchFrame(f, slot, &h2, &format, nullptr, &seq, &r2, nullptr));
                    EXPECT_EQ(nullptr, r2);
                    EXPECT_EQ(S_OK, VideoPreview_ReleaseFrame(h, bits, reader));
                } else {
                    memset(dst.bits(), 0, dst.size());
                }
            } else {
                LONG seq = -1;
                ASSERT_EQ(S_OK, VideoPreview_RenderFrame(f, slot, dst.h, dst.bits(), &format, nullptr, &seq, 3))
                    << c.name << " " << f;
            }
            ASSERT_TRUE(dst.save(name)) << name;
        }
    }
}

}  // namespace
