// mixkernels_test.cpp - the track mixing kernels against a per-frame
// reference computed here from the closed forms of the ramp curves, the pan
// matrix and the envelopes: curve values, matrix signs, the pan envelope's
// split at a change of sign, silence blocks, and the frame counts every
// routine returns across block and segment ends.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <memory>
#include <string>
#include <algorithm>
#include <random>
#include <vector>

#include "talun/mixkernels.h"
#include "talunk.h"

namespace {

const DWORD kRate = 48000;

// The ramp's value at p written out from the curve table (position clamped
// to the ramp, length 0 and curve 0 holding the second value).
double curveValue(LONG curve, double first, double second, double p, double length)
{
    if (curve == 0 || length <= 0)
        return second;
    if (p <= 0)
        return first;
    if (p >= length)
        return second;
    const double t = p / length;
    if (curve <= -2)
        return first + (second - first) * t * t;
    if (curve >= 2)
        return second - (second - first) * (1 - t) * (1 - t);
    return first + (second - first) * t;
}

std::vector<float> noise(size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(frames * 2);
    for (float& x : v)
        x = d(rng);
    return v;
}

// An envelope of points given in frames at kRate.
class Envelope {
public:
    struct Point {
        LONGLONG frame;
        float value;
        LONG curve;
    };
    explicit Envelope(std::vector<Point> points) : points_(std::move(points))
    {
        env_ = {};
        env_.tag = 64;
        YqList_CreateExZ(&env_.points, sizeof(tENVPOINT), 0, 8, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
        for (const Point& p : points_) {
            tENVPOINT pt = {};
            pt.time = p.frame * 10000000LL / kRate;  // exact for the frames used here
            pt.value = p.value;
            pt.curve = p.curve;
            YqList_InsertList(env_.points, env_.points->count, &pt, 1);
        }
    }
    ~Envelope() { YqList_Destroy(env_.points); }
    Envelope(const Envelope&) = delete;
    Envelope& operator=(const Envelope&) = delete;

    const tENVELOPE* get() const { return &env_; }
    const std::vector<Point>& points() const { return points_; }

    // The value at a frame: the first segment whose end lies beyond the
    // frame, held at the first point before it and at the last beyond it.
    double value(LONGLONG f) const
    {
        for (size_t i = 0; i + 1 < points_.size(); ++i)
            if (f < points_[i + 1].frame)
                return curveValue(points_[i].curve, points_[i].value, points_[i + 1].value,
                                  (double)(f - points_[i].frame),
                                  (double)(points_[i + 1].frame - points_[i].frame));
        return points_.back().value;
    }
    // The pan at a frame: the segment's end pans (opposite sign plus the
    // static pan, clamped) joined along the segment's curve.
    double pan(LONGLONG f, double s) const
    {
        auto clamp = [](double p) { return p > 1 ? 1.0 : p < -1 ? -1.0 : p; };
        for (size_t i = 0; i + 1 < points_.size(); ++i)
            if (f < points_[i + 1].frame)
                return curveValue(points_[i].curve, clamp(-points_[i].value + s), clamp(-points_[i + 1].value + s),
                                  (double)(f - points_[i].frame),
                                  (double)(points_[i + 1].frame - points_[i].frame));
        return clamp(-points_.back().value + s);
    }
    // Frames from f to the end of the segment in force (large when constant).
    LONGLONG framesLeft(LONGLONG f) const
    {
        for (size_t i = 0; i + 1 < points_.size(); ++i)
            if (f < points_[i + 1].frame)
                return points_[i + 1].frame - f;
        return 1LL << 40;
    }

private:
    std::vector<Point> points_;
    tENVELOPE env_;
};

WAVEFORMATEX mixFormat()
{
    WAVEFORMATEX w = {};
    w.wFormatTag = 3;
    w.nChannels = 2;
    w.nSamplesPerSec = kRate;
    w.wBitsPerSample = 32;
    w.nBlockAlign = 8;
    w.nAvgBytesPerSec = kRate * 8;
    return w;
}

// The stereo pan of one frame with gain x and pan p.
void panFrame(double l, double r, double x, double p, double* ol, double* orr)
{
    if (p >= 0) {
        *ol = l * (1 - p) * x;
        *orr = l * p * x + r * x;
    } else {
        *ol = l * x + r * (-p) * x;
        *orr = r * (1 + p) * x;
    }
}

} // namespace

// Each curve code over whole ramps and from positions before, inside and
// past the ramp, split into two kernel calls to show that the position
// carries on.
TEST(MixRamps, CurvesFollowTheirClosedForms)
{
    struct Case {
        LONG curve;
        float first, second;
        LONGLONG position;
        DWORD length;
    } cases[] = {
        {0, 0.2f, 0.9f, 0, 300},     {1, 0.0f, 1.0f, 0, 300},   {-1, 1.0f, 0.25f, 0, 777},
        {-2, 0.0f, 1.0f, 0, 500},    {-7, 1.5f, 0.1f, 100, 500}, {2, 0.0f, 1.0f, 0, 500},
        {9, 2.0f, -1.0f, 250, 640},  {1, 0.3f, 0.6f, -40, 100}, {-2, 0.3f, 0.6f, 90, 100},
        {2, 1.0f, 0.0f, 0, 1},       {1, 0.5f, 0.7f, 0, 0},     {2, 0.0f, 1.0f, 0, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " position " << c.position << " length "
                                        << c.length);
        const LONG frames = (LONG)c.length + 64;
        const std::vector<float> src = noise(frames, 3);
        std::vector<float> dst(src.size(), 7.0f);
        MixRamp r = {c.curve, c.first, c.second, c.position, c.length};
        const LONG half = frames / 3;
        MixKernel_Ramp(dst.data(), src.data(), half, &r, FALSE);
        MixKernel_Ramp(dst.data() + half * 2, src.data() + half * 2, frames - half, &r, FALSE);
        EXPECT_EQ(r.position, c.position + frames);
        double worst = 0;
        for (LONG i = 0; i < frames; ++i) {
            const double g = curveValue(c.curve, c.first, c.second, (double)(c.position + i), c.length);
            worst = fmax(worst, fabs(dst[i * 2] - src[i * 2] * g));
            worst = fmax(worst, fabs(dst[i * 2 + 1] - src[i * 2 + 1] * g));
            EXPECT_NEAR(MixRamp_Value(&r, c.position + i), g, 1e-12);
        }
        EXPECT_LT(worst, 2e-6);
    }
}

TEST(MixRamps, ValuesAtQuarterPoints)
{
    // Curves from 0 to 1 over 4 frames, at frame 1: linear 1/4, starting
    // flat 1/16, ending flat 1 - 9/16; curve 0 is the second value.
    struct Case {
        LONG curve;
        double atOne, atTwo;
    } cases[] = {{0, 1.0, 1.0}, {1, 0.25, 0.5}, {-1, 0.25, 0.5}, {-2, 0.0625, 0.25}, {2, 0.4375, 0.75}};
    for (const Case& c : cases) {
        MixRamp r = {c.curve, 0.0f, 1.0f, 0, 4};
        EXPECT_DOUBLE_EQ(MixRamp_Value(&r, 1), c.atOne) << c.curve;
        EXPECT_DOUBLE_EQ(MixRamp_Value(&r, 2), c.atTwo) << c.curve;
        std::vector<float> one(8, 1.0f), out(8);
        MixKernel_Ramp(out.data(), one.data(), 4, &r, FALSE);
        EXPECT_FLOAT_EQ(out[2], (float)c.atOne) << c.curve;
        EXPECT_FLOAT_EQ(out[4], (float)c.atTwo) << c.curve;
    }
}

// A positive pan moves part of the left channel into the right, a negative
// one part of the right into the left; out-of-range pans are clamped.
TEST(MixPan, MatrixGainsAndSigns)
{
    struct Case {
        float g, p, ll, rr, lr, rl;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},      {2.0f, 0.25f, 1.5f, 2.0f, 0.5f, 0.0f},
        {2.0f, -0.25f, 2.0f, 1.5f, 0.0f, 0.5f},    {0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f},
        {0.5f, -1.0f, 0.5f, 0.0f, 0.0f, 0.5f},     {1.0f, 3.0f, 0.0f, 1.0f, 1.0f, 0.0f},
        {1.0f, -3.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        MixPanMatrix m;
        MixPanMatrix_Make(&m, c.g, c.p);
        EXPECT_FLOAT_EQ(m.ll, c.ll) << c.p;
        EXPECT_FLOAT_EQ(m.rr, c.rr) << c.p;
        EXPECT_FLOAT_EQ(m.lr, c.lr) << c.p;
        EXPECT_FLOAT_EQ(m.rl, c.rl) << c.p;
    }
}

// The matrix, gain and pan-ramp kernels frame by frame, stored and added.
TEST(MixKernels, FrameKernelsStoreAndAdd)
{
    const LONG n = 1000;
    const std::vector<float> src = noise(n, 11), base = noise(n, 12);
    const MixPanMatrix matrices[] = {{0.7f, 0.9f, 0.3f, 0.0f}, {0.8f, 0.4f, 0.0f, 0.6f}, {0.5f, 1.5f, 0.0f, 0.0f},
                                     {0.1f, 0.2f, 0.3f, 0.4f}};
    for (int add = 0; add <= 1; ++add) {
        for (const MixPanMatrix& m : matrices) {
            std::vector<float> dst = base;
            MixKernel_Matrix(dst.data(), src.data(), n, &m, add);
            for (LONG i = 0; i < n; ++i) {
                const double l = src[i * 2], r = src[i * 2 + 1];
                const double b0 = add ? base[i * 2] : 0, b1 = add ? base[i * 2 + 1] : 0;
                ASSERT_NEAR(dst[i * 2], b0 + l * m.ll + r * m.rl, 1e-6);
                ASSERT_NEAR(dst[i * 2 + 1], b1 + l * m.lr + r * m.rr, 1e-6);
            }
        }
        std::vector<float> dst = base;
        MixKernel_Gain(dst.data(), src.data(), n, -0.75f, add);
        for (LONG i = 0; i < 2 * n; ++i)
            ASSERT_NEAR(dst[i], (add ? base[i] : 0) + src[i] * -0.75, 1e-6);

        for (int side = 0; side < 2; ++side) {
            MixRamp a = {1, 0.9f, 0.1f, 0, (DWORD)n}, b = {-2, 0.0f, 0.8f, 0, (DWORD)n};
            dst = base;
            if (side == 0)
                MixKernel_PanRampLeft(dst.data(), src.data(), n, 0.6f, &a, &b, add);
            else
                MixKernel_PanRampRight(dst.data(), src.data(), n, 0.6f, &a, &b, add);
            for (LONG i = 0; i < n; ++i) {
                const double l = src[i * 2], r = src[i * 2 + 1];
                const double ga = curveValue(1, 0.9, 0.1, i, n), gb = curveValue(-2, 0.0, 0.8, i, n);
                const double b0 = add ? base[i * 2] : 0, b1 = add ? base[i * 2 + 1] : 0;
                const double el = side == 0 ? l * 0.6 + r * gb : l * ga;
                const double er = side == 0 ? r * ga : l * gb + r * 0.6;
                ASSERT_NEAR(dst[i * 2], b0 + el, 2e-6) << side << " " << i;
                ASSERT_NEAR(dst[i * 2 + 1], b1 + er, 2e-6) << side << " " << i;
            }
            EXPECT_EQ(a.position, n);
            EXPECT_EQ(b.position, n);
        }
    }
}

namespace {

struct Routine {
    const char* name;
    MIXTRACKPROC proc;
    int gainEnvelopes;
    bool staticPan;
    bool panEnvelope;
};

const Routine kRoutines[] = {
    {"Gain", MixTrack_Gain, 0, false, false},          {"GainPan", MixTrack_GainPan, 0, true, false},
    {"Env", MixTrack_Env, 1, false, false},            {"EnvPan", MixTrack_EnvPan, 1, true, false},
    {"Env2", MixTrack_Env2, 2, false, false},          {"Env2Pan", MixTrack_Env2Pan, 2, true, false},
    {"PanEnv", MixTrack_PanEnv, 0, false, true},       {"EnvPanEnv", MixTrack_EnvPanEnv, 1, false, true},
    {"Env2PanEnv", MixTrack_Env2PanEnv, 2, false, true},
};

} // namespace

// A pan envelope from full left to full right in one linear segment is
// rendered in two calls that meet where the pan passes 0.
TEST(MixPanEnvelope, LeftToRightSplitsAtTheZeroCrossing)
{
    // Stored with the opposite sign: +1 is full left.
    Envelope env({{0, 1.0f, 1}, {1000, -1.0f, 1}});
    const LONG n = 1500;
    const std::vector<float> src = noise(n, 21);
    std::vector<float> dst(src.size(), 0.0f);
    const WAVEFORMATEX wf = mixFormat();
    const MixTrackBlock block = {const_cast<float*>(src.data()), 0, n};
    std::vector<LONG> calls;
    for (LONG done = 0; done < n;) {
        const LONG got = MixTrack_PanEnv(&wf, dst.data(), done, nullptr, &block, done, 0, n - done, 0.8f, 0.0f,
                                         nullptr, nullptr, env.get(), FALSE);
        ASSERT_GT(got, 0);
        calls.push_back(got);
        done += got;
    }
    EXPECT_EQ(calls, (std::vector<LONG>{500, 500, 500}));
    for (LONG i = 0; i < n; ++i) {
        double el, er;
        panFrame(src[i * 2], src[i * 2 + 1], 0.8, env.pan(i, 0.0), &el, &er);
        ASSERT_NEAR(dst[i * 2], el, 2e-6) << i;
        ASSERT_NEAR(dst[i * 2 + 1], er, 2e-6) << i;
    }
}

// The same from right to left, with a static pan that shifts the crossing
// and curved segments, whose crossing is split as well.
TEST(MixPanEnvelope, CurvedAndShiftedCrossingsNeverSpanBothSigns)
{
    struct Case {
        float from, to, staticPan;
        LONG curve;
    } cases[] = {{-1.0f, 1.0f, 0.0f, 1}, {0.5f, -0.5f, 0.25f, -1}, {0.8f, -0.8f, 0.0f, -2}, {-0.8f, 0.6f, 0.1f, 2},
                 {1.0f, -1.0f, 0.5f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " curve " << c.curve);
        Envelope env({{0, c.from, c.curve}, {997, c.to, 1}});
        const LONG n = 997;
        const std::vector<float> src = noise(n, 22);
        std::vector<float> dst(src.size(), 0.0f);
        const WAVEFORMATEX wf = mixFormat();
        const MixTrackBlock block = {const_cast<float*>(src.data()), 0, n};
        int calls = 0;
        for (LONG done = 0; done < n; ++calls) {
            const LONG got = MixTrack_PanEnv(&wf, dst.data(), done, nullptr, &block, done, 0, n - done, 1.0f,
                                             c.staticPan, nullptr, nullptr, env.get(), FALSE);
            ASSERT_GT(got, 0);
            // Every frame of one call has a pan of one sign (0 goes with either).
            bool neg = false, pos = false;
            for (LONG f = done; f < done + got; ++f) {
                const double p = env.pan(f, c.staticPan);
                neg |= p < -1e-9;
                pos |= p > 1e-9;
            }
            EXPECT_FALSE(neg && pos) << "call at " << done;
            done += got;
        }
        EXPECT_EQ(calls, 2);
        for (LONG i = 0; i < n; ++i) {
            double el, er;
            panFrame(src[i * 2], src[i * 2 + 1], 1.0, env.pan(i, c.staticPan), &el, &er);
            ASSERT_NEAR(dst[i * 2], el, 2e-6) << i;
            ASSERT_NEAR(dst[i * 2 + 1], er, 2e-6) << i;
        }
    }
}

// Curve 0 holds the second point's value for the whole segment, and a
// single point is a constant gain for the whole block.
TEST(MixEnvelopes, HeldSegmentAndSinglePoint)
{
    const WAVEFORMATEX wf = mixFormat();
    const LONG n = 2000;
    const std::vector<float> src = noise(n, 31);
    const MixTrackBlock block = {const_cast<float*>(src.data()), 0, n};
    {
        Envelope env({{0, 0.2f, 0}, {1200, 0.8f, 1}, {1600, 0.4f, 1}});
        std::vector<float> dst(src.size());
        const LONG got = MixTrack_Env(&wf, dst.data(), 0, nullptr, &block, 0, 0, n, 0.5f, 0.0f, env.get(), nullptr,
                                      nullptr, FALSE);
        ASSERT_EQ(got, 1200);
        for (LONG i = 0; i < 2 * got; ++i)
            ASSERT_FLOAT_EQ(dst[i], src[i] * 0.4f) << i;
    }
    {
        Envelope env({{500, 0.25f, 2}});
        std::vector<float> dst(src.size());
        const LONG got = MixTrack_Env(&wf, dst.data(), 0, nullptr, &block, 0, 0, n, 2.0f, 0.0f, env.get(), nullptr,
                                      nullptr, FALSE);
        ASSERT_EQ(got, n);
        for (LONG i = 0; i < 2 * n; ++i)
            ASSERT_FLOAT_EQ(dst[i], src[i] * 0.5f) << i;
    }
}

// A block without buffer is silence in every routine: added, it leaves the
// destination alone; stored, it writes zeros into exactly the frames done.
TEST(MixTrackRoutines, BlockWithoutBufferIsSilence)
{
    const WAVEFORMATEX wf = mixFormat();
    Envelope e1({{0, 0.5f, 1}, {100, 1.0f, 1}}), e2({{0, 1.0f, 2}, {50, 0.1f, 1}}), pe({{0, 1.0f, 1}, {80, -1.0f, 1}});
    const MixTrackBlock block = {nullptr, 1000, 300};
    std::vector<float> scratch(2 * 512);
    for (const Routine& r : kRoutines) {
        for (int add = 0; add <= 1; ++add) {
            std::vector<float> dst(2 * 512, 3.0f);
            const LONG got = r.proc(&wf, dst.data(), 10, scratch.data(), &block, 1100, 1000, 400, 1.0f, 0.3f,
                                    e1.get(), e2.get(), pe.get(), add);
            EXPECT_EQ(got, 200) << r.name;
            for (size_t i = 0; i < dst.size(); ++i) {
                const bool written = !add && i >= 20 && i < 20 + 2 * 200;
                ASSERT_EQ(dst[i], written ? 0.0f : 3.0f) << r.name << " add " << add << " at " << i;
            }
        }
    }
}

// Positions outside the block, and a format that is not float stereo, are
// refused with 0 frames and no write.
TEST(MixTrackRoutines, RequestsOutsideTheBlockDoNothing)
{
    WAVEFORMATEX wf = mixFormat();
    std::vector<float> src(2 * 100, 1.0f), dst(2 * 100, 5.0f), scratch(2 * 100);
    const MixTrackBlock block = {src.data(), 500, 100};
    struct Case {
        LONGLONG position;
        WORD channels;
    } cases[] = {{499, 2}, {600, 2}, {700, 2}, {550, 1}};
    for (const Case& c : cases) {
        wf.nChannels = c.channels;
        for (const Routine& r : kRoutines) {
            EXPECT_EQ(r.proc(&wf, dst.data(), 0, scratch.data(), &block, c.position, 0, 50, 1.0f, 0.0f, nullptr,
                             nullptr, nullptr, FALSE),
                      0)
                << r.name << " at " << c.position;
        }
    }
    for (float v : dst)
        ASSERT_EQ(v, 5.0f);
}

// Every routine over random envelopes and blocks: each call returns at
// least one frame, never more than wanted, than remain in the block or than
// remain in any envelope segment it uses; the frames it writes equal the
// per-frame reference of gain, envelopes and pan.
TEST(MixTrackRoutines, FrameCountsAndSamplesOverRandomEnvelopes)
{
    const WAVEFORMATEX wf = mixFormat();
    std::mt19937 rng(77);
    const LONG curves[] = {0, 1, -1, 2, -2, 5, -6};
    auto randomEnvelope = [&](float lo, float hi, LONGLONG span) {
        std::uniform_real_distribution<float> val(lo, hi);
        std::uniform_int_distribution<int> count(1, 6), curve(0, 6);
        std::uniform_int_distribution<LONGLONG> at(0, span);
        const int k = count(rng);
        std::vector<LONGLONG> frames;
        for (int i = 0; i < k; ++i)
            frames.push_back(at(rng) * 3);  // whole frames at the test's rate
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        std::vector<Envelope::Point> pts;
        for (LONGLONG f : frames)
            pts.push_back({f, val(rng), curves[curve(rng)]});
        return pts;
    };
    for (int round = 0; round < 60; ++round) {
        const Routine& r = kRoutines[round % 9];
        SCOPED_TRACE(testing::Message() << r.name << " round " << round);
        const LONG blockFrames = 1500;
        const LONGLONG blockStart = 10000 + round;
        const LONGLONG offset = blockStart - 300 * (round % 4);  // timeline = position - offset
        Envelope e1(randomEnvelope(0.0f, 1.5f, 700)), e2(randomEnvelope(0.0f, 1.0f, 700)),
            pe(randomEnvelope(-1.2f, 1.2f, 700));
        const float gain = 0.9f, pan = (round % 5 - 2) * 0.3f;
        const std::vector<float> src = noise(blockFrames, 100 + round);
        const MixTrackBlock block = {const_cast<float*>(src.data()), blockStart, blockFrames};
        const LONG from = 37 * (round % 7);
        const LONG want = 1400;
        const std::vector<float> base = noise(want, 500 + round);
        std::vector<float> dst = base, scratch(2 * want);
        const BOOL add = round % 2;
        LONG done = 0;
        while (done < want) {
            const LONGLONG position = blockStart + from + done;
            const LONG got = r.proc(&wf, dst.data(), done, scratch.data(), &block, position, offset, want - done,
                                    gain, pan, e1.get(), e2.get(), pe.get(), add);
            const LONGLONG inBlock = blockFrames - (from + done);
            if (inBlock <= 0) {
                EXPECT_EQ(got, 0);
                break;
            }
            ASSERT_GT(got, 0);
            ASSERT_LE(got, want - done);
            ASSERT_LE(got, inBlock);
            const LONGLONG tl = position - offset;
            if (r.gainEnvelopes >= 1) {
                ASSERT_LE(got, e1.framesLeft(tl));
            }
            if (r.gainEnvelopes >= 2) {
                ASSERT_LE(got, e2.framesLeft(tl));
            }
            if (r.panEnvelope) {
                ASSERT_LE(got, pe.framesLeft(tl));
            }
            done += got;
        }
        for (LONG i = 0; i < done; ++i) {
            const LONG s = from + i;
            const LONGLONG tl = blockStart + s - offset;
            double g = gain;
            if (r.gainEnvelopes >= 1)
                g *= e1.value(tl);
            if (r.gainEnvelopes >= 2)
                g *= e2.value(tl);
            double p = 0;
            if (r.staticPan)
                p = pan;
            if (r.panEnvelope)
                p = pe.pan(tl, pan);
            double el, er;
            panFrame(src[s * 2], src[s * 2 + 1], g, p, &el, &er);
            const double b0 = add ? base[i * 2] : 0, b1 = add ? base[i * 2 + 1] : 0;
            ASSERT_NEAR(dst[i * 2], b0 + el, 1e-5) << "frame " << i;
            ASSERT_NEAR(dst[i * 2 + 1], b1 + er, 1e-5) << "frame " << i;
        }
        for (LONG i = done; i < want; ++i) {
            ASSERT_EQ(dst[i * 2], base[i * 2]);
        }
    }
}

// The Windows side of the numpy judge (tests/app/interop/mixkernels_test.py):
// runs each case file of the folder TALUN_OUT through its routine and writes
// the frames and the count of every call.
TEST(MixTrackRoutines, DISABLED_RendersCaseFiles)
{
    const char* dir = getenv("TALUN_OUT");
    ASSERT_NE(dir, nullptr);
    const WAVEFORMATEX wf = mixFormat();
    int k = 0;
    for (;; ++k) {
        const std::string base = std::string(dir) + "\\case" + std::to_string(k);
        FILE* f = fopen((base + ".txt").c_str(), "r");
        if (!f)
            break;
        int routine = 0, add = 0;
        float gain = 0, pan = 0;
        long blockFrames = 0, from = 0, want = 0;
        long long blockStart = 0, offset = 0;
        ASSERT_EQ(fscanf(f, "%d %f %f %d %ld %lld %lld %ld %ld", &routine, &gain, &pan, &add, &blockFrames,
                         &blockStart, &offset, &from, &want),
                  9);
        ASSERT_TRUE(routine >= 0 && routine < 9 && blockFrames > 0 && want > 0);
        std::vector<std::unique_ptr<Envelope>> envs;
        for (int e = 0; e < 3; ++e) {
            int count = 0;
            ASSERT_EQ(fscanf(f, "%d", &count), 1);
            std::vector<Envelope::Point> pts;
            for (int i = 0; i < count; ++i) {
                Envelope::Point p = {};
                long long frame = 0;
                int curve = 0;
                ASSERT_EQ(fscanf(f, "%lld %f %d", &frame, &p.value, &curve), 3);
                p.frame = frame;
                p.curve = curve;
                pts.push_back(p);
            }
            envs.emplace_back(new Envelope(pts));
        }
        fclose(f);
        auto readFloats = [](const std::string& path, size_t n) {
            std::vector<float> v(n);
            FILE* in = fopen(path.c_str(), "rb");
            EXPECT_NE(in, nullptr) << path;
            if (in) {
                EXPECT_EQ(fread(v.data(), sizeof(float), n, in), n) << path;
                fclose(in);
            }
            return v;
        };
        const std::vector<float> src = readFloats(base + ".src", (size_t)blockFrames * 2);
        std::vector<float> dst = readFloats(base + ".dst", (size_t)want * 2), scratch((size_t)want * 2);
        const MixTrackBlock block = {const_cast<float*>(src.data()), blockStart, (LONG)blockFrames};
        std::vector<LONG> calls;
        for (LONG done = 0; done < want;) {
            const LONG got = kRoutines[routine].proc(&wf, dst.data(), done, scratch.data(), &block,
                                                     blockStart + from + done, offset, want - done, gain, pan,
                                                     envs[0]->get(), envs[1]->get(), envs[2]->get(), add);
            if (got <= 0)
                break;
            calls.push_back(got);
            done += got;
        }
        FILE* o = fopen((base + ".out").c_str(), "wb");
        ASSERT_NE(o, nullptr);
        fwrite(dst.data(), sizeof(float), dst.size(), o);
        fclose(o);
        FILE* c = fopen((base + ".calls").c_str(), "w");
        ASSERT_NE(c, nullptr);
        for (LONG n : calls)
            fprintf(c, "%ld\n", (long)n);
        fclose(c);
    }
    EXPECT_GT(k, 0);
}
