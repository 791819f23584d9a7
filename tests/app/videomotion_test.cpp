// The pan/crop record: creation from the owner's frame size, the shape at a
// time, keyframes found, inserted, moved and deleted, rescaling, and the
// stream block written, read back and refused when damaged.  The Windows
// half of interop/videomotion_test.py writes and reads blocks for python.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <fstream>
#include <sstream>
#include "persistfixture.h"
#include "talun/videomotion.h"

#include "videomotionreach.h"
namespace {

// A record of the test's own (no owner) with keyframes at the times, each
// shape the frame moved right by its index.
struct Motion {
    // Starts zero-filled, so a field the constructor does not set is zero in the written block
    // too.
    tVIDEOMOTION m{};
    // The times go in as given, neither sorted nor checked. A test that reads its block back must
    // pass them rising strictly from 0, since the reader refuses other orders.
    Motion(std::initializer_list<NANOTIME> times, float w = 320, float h = 240)
    {
        m.tag = YQTAG_PANCROP;
        m.flags = MOTION_VALID | MOTION_INITBITS | MOTION_EVENTLEVEL;
        m.zoom = 1.5f;
        m.offsetX = 3.25f;
        m.offsetY = -7.5f;
        m.viewWidth = 320;
        m.viewHeight = 240;
        m.options = 1;
        m.gridFraction = 0.0625f;
        m.reserved = 1.0;
        m.currentTime = 12345678;
        // The frame takes w and h while the view stays 320 by 240, so a test can ask for a frame
        // of no size without touching the other fields.
        MotionShape_FromRect(&m.frameShape, 0, 0, w, h);
        YqList_CreateExZ(&m.keyframes, sizeof(tMOTIONKEYFRAME), 0, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr,
                         nullptr);
        float x = 0;
        for (NANOTIME t : times) {
            tMOTIONKEYFRAME k{};
            MotionShape_FromRect(&k.shape, x, x / 2, w - x, h - x / 3);
            k.time = t;
            // Index -1 appends, which keeps keyframe i at the i-th time given. With x growing by
            // 16, keyframe 2 gets left 32 and top 16, so neighbouring shapes differ and a wrong
            // index shows up in the corners.
            YqList_InsertList(m.keyframes, -1, &k, 1);
            x += 16;
        }
    }
    // Frees the keyframe list. A test that hands the list to another record must clear m.keyframes
    // first, or the list is freed twice.
    ~Motion() { VideoMotion_Free(&m, FALSE); }
    // The result is dereferenced at once, so the index must be that of an existing keyframe.
    tMOTIONKEYFRAME& key(LONG i) { return *VideoMotion_Keyframe(&m, i); }
};

// Makes text of the corners so that a failed comparison prints both shapes. The stream keeps its
// default six significant digits, so shapes that differ by less compare equal.
std::string corners(const tMOTIONSHAPE& s)
{
    std::ostringstream o;
    for (const tMOTIONPOINT& p : s.corner)
        o << p.x << "," << p.y << " ";
    return o.str();
}

std::vector<BYTE> written(const tVIDEOMOTION* m)
{
    MemStream s;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in
    // a function that returns one. After a failure the caller still gets the bytes written so far.
    EXPECT_EQ(S_OK, VideoMotion_WriteRecord(m, s.s));
    return s.bytes();
}

class VideoMotion : public AppDocument {};

TEST_F(VideoMotion, ANewRecordTakesItsOwnersFrame)
{
    SIZE frame{640, 480};
    YQVIDEOEXTENSION vex{};
    vex.cbSize = sizeof(vex);
    vex.dFPS = 25;
    ASSERT_EQ(S_OK, Project_SetVideoFormat(doc, 27, &vex, &frame, 25));
    TestMedia media(YQMT_VIDEO, sec(4), 100);
    // The media's picture has the project's size, so the event's frame is 640 by 480 whichever of
    // the two it is taken from.
    media.bih.biWidth = 640;
    media.bih.biHeight = 480;
    YQTRACK* track = addTrack(YQMT_VIDEO);
    YQTRACKEVENT* e = addEvent(track, sec(1), sec(2));
    addTake(e, media, 0, sec(2));
    tVIDEOMOTION* em = VideoMotion_Of(&e->Video.PanCrop);
    ASSERT_EQ(S_OK, VideoMotion_InitEventData(em, e, TRUE));
    // The two levels share the bits 0xD. The event's record adds 0x10 and the track's, checked
    // further down, adds 0x10000.
    EXPECT_EQ(0x1Du, em->flags);
    ASSERT_EQ(1, VideoMotion_KeyframeCount(em));
    EXPECT_EQ("0,0 640,0 640,480 0,480 ", corners(VideoMotion_Keyframe(em, 0)->shape));
    EXPECT_EQ(0, VideoMotion_Keyframe(em, 0)->time);
    // The offsets come to minus a quarter of the frame's sides: 640 / 4 = 160 and 480 / 4 = 120.
    EXPECT_FLOAT_EQ(-160, em->offsetX);
    EXPECT_FLOAT_EQ(-120, em->offsetY);
    EXPECT_EQ(320, em->viewWidth);
    EXPECT_FLOAT_EQ(0.0625f, em->gridFraction);
    EXPECT_EQ(e, em->owner);
    // The duration is the event's length of 2 s, not the 4 s of its media nor the event's end at 3
    // s.
    EXPECT_EQ(sec(2), VideoMotion_GetDuration(em));
    tVIDEOMOTION* tm = VideoMotion_Of(&track->Video.PanCrop);
    ASSERT_EQ(S_OK, VideoMotion_InitTrackData(tm, track, TRUE));
    EXPECT_EQ(0x1000Du, tm->flags);
    EXPECT_EQ("0,0 640,0 640,480 0,480 ", corners(tm->frameShape));
    // An audio owner has no record.
    YQTRACK* audio = addTrack(YQMT_AUDIO);
    tVIDEOMOTION scratch{};
    EXPECT_EQ(E_INVALIDARG, VideoMotion_InitTrackData(&scratch, audio, TRUE));
    // The refused call leaves the flags at zero, so the record does not pass for a valid one.
    EXPECT_EQ(0u, scratch.flags);
    tKEYFRAMETARGET target{KEYFRAMETARGET_EVENT, e, 0, 401};
    EXPECT_EQ(S_OK, VideoMotion_EnsureData(&target)) << "valid already";
    // The target leads to the record inside the event itself, so a change made through either is
    // seen by both.
    EXPECT_EQ(em, MotionTarget_GetData(&target));
    VideoMotion_Free(em, TRUE);
    VideoMotion_Free(tm, TRUE);
    EXPECT_EQ(0u, em->flags);
    EXPECT_EQ((DWORD)YQTAG_PANCROP, em->tag) << "the block keeps its tag";
}

TEST_F(VideoMotion, TheShapeAtATime)
{
    Motion a({0, 1000, 2000, 3000});
    tMOTIONSHAPE out{};
    VideoMotion_ShapeAt(&out, a.m.keyframes, 2000);
    EXPECT_EQ(corners(a.key(2).shape), corners(out)) << "exactly at keyframe 2";
    // 500 lies halfway between keyframes 0 and 1, so each coordinate is the mean of the two: a
    // left edge of 0 and one of 16 give 8.
    VideoMotion_ShapeAt(&out, a.m.keyframes, 500);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ((a.key(0).shape.corner[c].x + a.key(1).shape.corner[c].x) / 2, out.corner[c].x);
        EXPECT_FLOAT_EQ((a.key(0).shape.corner[c].y + a.key(1).shape.corner[c].y) / 2, out.corner[c].y);
    }
    VideoMotion_ShapeAt(&out, a.m.keyframes, 99999);
    EXPECT_EQ(corners(a.key(3).shape), corners(out)) << "after the last keyframe";
    // Before the first keyframe the line through keyframes 0 and 1 is carried on backwards. At
    // -1000, one whole segment early, the left edge is 0 - 16 = -16. Past the last keyframe the
    // shape is held instead.
    VideoMotion_ShapeAt(&out, a.m.keyframes, -1000);
    EXPECT_FLOAT_EQ(a.key(0).shape.corner[0].x - 16, out.corner[0].x) << "extrapolated back along the first segment";
    // A single keyframe has no segment to interpolate or extend, so its shape holds at all times,
    // negative ones included.
    Motion one({0});
    for (NANOTIME t : {-5LL, 0LL, 77LL, 1000000LL}) {
        VideoMotion_ShapeAt(&out, one.m.keyframes, t);
        EXPECT_EQ(corners(one.key(0).shape), corners(out)) << t;
    }
}

TEST_F(VideoMotion, PreviousAndNextKeyframes)
{
    Motion a({0, 100, 200});
    const struct {
        NANOTIME t;
        LONG prev, next;
    } cases[] = {{-1, 0, 1}, {0, 0, 1}, {50, 0, 1}, {100, 0, 2}, {150, 1, 2}, {200, 1, -1}, {500, 2, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.prev, VideoMotion_FindPrevKeyframe(a.m.keyframes, c.t)) << c.t;
        EXPECT_EQ(c.next, VideoMotion_FindNextKeyframe(a.m.keyframes, c.t)) << c.t;
    }
    Motion one({0});
    EXPECT_EQ(0, VideoMotion_FindPrevKeyframe(one.m.keyframes, 50));
    // The next keyframe of a list of one is -1 even at -50, before that keyframe, unlike the
    // longer list, where -1 gives index 1.
    EXPECT_EQ(-1, VideoMotion_FindNextKeyframe(one.m.keyframes, -50));
}

TEST_F(VideoMotion, KeyframesInsertedMovedAndDeleted)
{
    YQTRACK* track = addTrack(YQMT_VIDEO);
    YQTRACKEVENT* e = addEvent(track, 0, sec(3));
    tVIDEOMOTION* m = VideoMotion_Of(&e->Video.PanCrop);
    Motion a({0, sec(1), sec(2)});
    *m = a.m;
    m->owner = e;
    // The struct copy above shares the list with the event's record, which now owns it. Clearing
    // the pointer keeps the destructor of a from freeing it as well.
    a.m.keyframes = nullptr;
    tKEYFRAMETARGET target{KEYFRAMETARGET_EVENT, e, 0, 401};
    const struct {
        LONG index;
        NANOTIME to, stored;
    } moves[] = {{1, 0, 1}, {1, sec(5), sec(2) - 1}, {1, sec(1) / 2, sec(1) / 2}, {2, sec(9), sec(3) - 1}};
    for (const auto& c : moves) {
        EXPECT_EQ(S_OK, VideoMotion_MoveKeyframe(&target, c.index, c.to));
        EXPECT_EQ(c.stored, VideoMotion_Keyframe(m, c.index)->time) << c.index << " to " << c.to;
    }
    EXPECT_NE(0, doc->Undo.fForceModified) << "a moved keyframe is a change to save";
    // Halfway between keyframes 1 (0.5 s) and 2: the interpolated shape.
    const NANOTIME mid = (sec(1) / 2 + sec(3) - 1) / 2;
    tMOTIONSHAPE expect{};
    // Taken before the keyframe is added. Afterwards this time would fall exactly on the new
    // keyframe, and the comparison would prove nothing about interpolation.
    VideoMotion_ShapeAt(&expect, m->keyframes, mid);
    ASSERT_EQ(S_OK, VideoMotion_AddKeyframeAt(&target, mid));
    ASSERT_EQ(4, VideoMotion_KeyframeCount(m));
    EXPECT_EQ(mid, VideoMotion_Keyframe(m, 2)->time);
    EXPECT_EQ(corners(expect), corners(VideoMotion_Keyframe(m, 2)->shape));
    // This time is 9 units past the event's end. Adding is not held inside the event as moving is.
    ASSERT_EQ(S_OK, VideoMotion_AddKeyframeAt(&target, sec(3) - 1 + 10)) << "after the last: a copy of it";
    EXPECT_EQ(corners(VideoMotion_Keyframe(m, 3)->shape), corners(VideoMotion_Keyframe(m, 4)->shape));
    EXPECT_EQ(S_FALSE, VideoMotion_DeleteKeyframe(&target, 0)) << "the first keyframe stays";
    // The indices run from 0 to 4 here, so 5 is out of range. Both refusals return S_FALSE, which
    // SUCCEEDED() accepts, so a caller has to compare with S_OK to know that a keyframe went.
    EXPECT_EQ(S_FALSE, VideoMotion_DeleteKeyframe(&target, 5));
    EXPECT_EQ(5, VideoMotion_KeyframeCount(m));
    EXPECT_EQ(S_OK, VideoMotion_DeleteKeyframe(&target, 4));
    EXPECT_EQ(4, VideoMotion_KeyframeCount(m));
    // An event trimmed shorter than its keyframes leaves the last no room:
    // it stays put.
    VideoMotion_Keyframe(m, 1)->time = 1;
    VideoMotion_Keyframe(m, 2)->time = 2;
    VideoMotion_Keyframe(m, 3)->time = 3;
    // Keyframe 3 would have to be at least 2 + 1 = 3 and at most 2 - 1 = 1. No time fits, so the
    // move returns S_FALSE.
    e->ntLength = 2;
    EXPECT_EQ(S_FALSE, VideoMotion_MoveKeyframe(&target, 3, 100));
    EXPECT_EQ(3, VideoMotion_Keyframe(m, 3)->time);
    VideoMotion_Free(m, FALSE);
}

TEST_F(VideoMotion, RescalingScalesEveryCorner)
{
    Motion a({0, 100, 200}, 320, 240);
    // An untouched twin of a, because the scaling changes a in place and the old corners are
    // needed for comparison.
    Motion b({0, 100, 200}, 320, 240);
    // Both sides double, 320 to 640 and 240 to 480, so each coordinate doubles. Times are not
    // scaled.
    VideoMotion_ScaleToFrame(&a.m, SIZE{640, 480});
    EXPECT_EQ("0,0 640,0 640,480 0,480 ", corners(a.m.frameShape));
    for (LONG i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(b.key(i).shape.corner[c].x * 2, a.key(i).shape.corner[c].x);
            EXPECT_FLOAT_EQ(b.key(i).shape.corner[c].y * 2, a.key(i).shape.corner[c].y);
            EXPECT_EQ(b.key(i).time, a.key(i).time);
        }
    // A record made without a frame size takes the new frame whole.
    Motion empty({0, 100}, 0, 0);
    // A frame of 0 by 0 gives no ratio to scale by, so the keyframe shapes are replaced, whatever
    // they held.
    VideoMotion_ScaleToFrame(&empty.m, SIZE{64, 48});
    EXPECT_EQ("0,0 64,0 64,48 0,48 ", corners(empty.key(1).shape));
}

TEST_F(VideoMotion, ThreeKeyframesWrite436BytesThatReadBackEqual)
{
    Motion a({0, 5000000, 20000000});
    const std::vector<BYTE> bytes = written(&a.m);
    // A header of 144 bytes, a keyframe count of 4 and three keyframes of 96 bytes: 144 + 4 + 288
    // = 436.
    ASSERT_EQ(436u, bytes.size());
    MemStream in(bytes);
    tVIDEOMOTION back{};
    // The owner is not part of the block but is given by the caller. Here the fixture's address
    // merely serves as a pointer to recognise.
    ASSERT_EQ(S_OK, VideoMotion_ReadRecord(in.s, &back, this));
    EXPECT_EQ(this, back.owner);
    // Writing the copy again compares the stored fields that have no check of their own below.
    EXPECT_EQ(bytes, written(&back));
    EXPECT_EQ(0, memcmp(&a.m.frameShape, &back.frameShape, sizeof(tMOTIONSHAPE)));
    EXPECT_EQ(a.m.currentTime, back.currentTime);
    VideoMotion_Free(&back, FALSE);
    // An invalid record: a zero header but its size, and no keyframes.
    tVIDEOMOTION none{};
    const std::vector<BYTE> plain = written(&none);
    ASSERT_EQ(148u, plain.size());
    EXPECT_EQ(144, plain[0]);
    for (size_t i = 4; i < plain.size(); ++i)
        EXPECT_EQ(0, plain[i]) << i;
}

TEST_F(VideoMotion, DamagedBlocksAreRefused)
{
    Motion a({0, 100, 200});
    const std::vector<BYTE> good = written(&a.m);
    // Cut inside the second keyframe: a short read, the first keyframe read.
    {
        std::vector<BYTE> cut(good.begin(), good.begin() + 148 + 96 + 40);
        MemStream in(cut);
        tVIDEOMOTION back{};
        // A failed read keeps the keyframes it had completed, so the caller must free the record
        // after a failure too.
        EXPECT_EQ(YQ_E_READ, VideoMotion_ReadRecord(in.s, &back, nullptr));
        EXPECT_EQ(1, VideoMotion_KeyframeCount(&back));
        VideoMotion_Free(&back, FALSE);
    }
    // Takes the block by value and returns the changed copy, so good stays whole and each case
    // carries a single damage.
    auto put = [](std::vector<BYTE> b, size_t at, const void* v, size_t n) {
        memcpy(b.data() + at, v, n);
        return b;
    };
    const LONGLONG t5 = 5, t250 = 250, t100 = 100;
    const float zero = 0, nan = NAN;
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"first keyframe not at 0", put(good, 148 + 88, &t5, 8)},
        {"times out of order", put(good, 148 + 96 + 88, &t250, 8)},
        {"equal times", put(good, 148 + 2 * 96 + 88, &t100, 8)},
        {"zero zoom", put(good, 8, &zero, 4)},
        {"zero grid", put(good, 32, &zero, 4)},
        {"a corner not a number", put(good, 148 + 96 + 4, &nan, 4)},
        {"header only", std::vector<BYTE>(good.begin(), good.begin() + 100)},
        {"a valid record without keyframes", put(std::vector<BYTE>(good.begin(), good.begin() + 148), 144,
                                                 "\0\0\0\0", 4)},
    };
    // Offsets used above: zoom at 8, grid at 32, count at 144, and a keyframe's time 88 bytes into
    // its 96. With times 0, 100 and 200, writing 250 into the second puts it after the third, and
    // writing 100 into the third equals the second.
    for (const auto& c : cases) {
        MemStream in(c.bytes);
        tVIDEOMOTION back{};
        const HRESULT hr = VideoMotion_ReadRecord(in.s, &back, nullptr);
        EXPECT_TRUE(FAILED(hr)) << c.what;
        VideoMotion_Free(&back, FALSE);
    }
}

std::string outDir()
{
    // Unset, this gives an empty string, which the interop test takes as a reason to fail at once.
    const char* out = getenv("TALUN_OUT");
    return out ? std::string(out) + "\\" : std::string();
}

// The record's fields as text, one per line, for the script to compare.
std::string fields(const tVIDEOMOTION& m)
{
    std::ostringstream o;
    o.precision(9);
    o << "flags " << m.flags << "\nzoom " << m.zoom << "\noffset " << m.offsetX << " " << m.offsetY << "\nview "
      << m.viewWidth << " " << m.viewHeight << "\noptions " << m.options << "\ngrid " << m.gridFraction
      << "\nreserved " << m.reserved << "\ncurrent " << m.currentTime << "\nframe " << corners(m.frameShape)
      << "\n";
    for (LONG i = 0; i < VideoMotion_KeyframeCount(&m); ++i)
        o << "key " << VideoMotion_Keyframe(&m, i)->time << " " << corners(VideoMotion_Keyframe(&m, i)->shape)
          << "\n";
    return o.str();
}

// The DISABLED_ prefix makes gtest skip the suite unless disabled tests are asked for, as it needs
// files from the script.
class DISABLED_VideoMotionInterop : public AppDocument {};

TEST_F(DISABLED_VideoMotionInterop, WriteAndRead)
{
    ASSERT_FALSE(outDir().empty());
    Motion a({0, 5000000, 20000000});
    const std::vector<BYTE> bytes = written(&a.m);
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(outDir() + "written.bin", std::ios::binary).write((const char*)bytes.data(), (long)bytes.size());
    std::ofstream(outDir() + "written.txt") << fields(a.m);
    // The block python packed, read and described.
    std::ifstream f(outDir() + "packed.bin", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. If the file is
    // missing, the vector is empty.
    std::vector<BYTE> packed((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    MemStream in(packed);
    tVIDEOMOTION back{};
    const HRESULT hr = VideoMotion_ReadRecord(in.s, &back, nullptr);
    // The result is written out and not asserted, so the script can judge refused blocks as well.
    std::ofstream(outDir() + "packed.txt") << "result " << hr << "\n" << fields(back);
    VideoMotion_Free(&back, FALSE);
}

}  // namespace
