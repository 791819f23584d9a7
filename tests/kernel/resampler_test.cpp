// Streaming resampler: open checks, counting rules, block joins, in-place
// conversion, integer kernels and the windowed-sinc converter.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include "talunk.h"
#include "test_paths.h"

namespace {

// Owns one handle. The destructor also runs when an ASSERT leaves the test early, so a failed
// check still closes the instance. A handle that was never opened is closed as null, which Close
// accepts with S_OK. Pass it by pointer or reference: a copy would close the same handle a second
// time.
struct Inst {
    HYQRESAMPLEINSTANCE h = nullptr;
    ~Inst() { YqAudio_ResampleClose(h); }
};

// Samples are interleaved, and channel c runs c radians ahead of channel 0. The channels therefore
// hold different values, and a kernel that swapped or merged them would miss the expected result.
std::vector<float> sine(long frames, int channels, double freq, double rate, double amp = 0.5)
{
    // The cast comes first so that the product is formed in size_t. In stereo, frame 3 of channel
    // 1 lands at index 3 * 2 + 1 = 7.
    std::vector<float> v((size_t)frames * channels);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[(size_t)i * channels + c] = (float)(amp * std::sin(2 * 3.14159265358979323846 * freq * i / rate + c));
    return v;
}

// Runs fixed-output blocks over a source, the way the stream reader does:
// ask for the source frames, read them from the source position (zero past
// the end), convert.
std::vector<float> runFixedBlocks(HYQRESAMPLEINSTANCE h, const std::vector<float>& src, int ch, long block,
                                  int blocks)
{
    // The handle keeps its position and history between calls, so calling this repeatedly with one
    // block continues the same stream.
    std::vector<float> out;
    for (int k = 0; k < blocks; ++k) {
        // Both questions must be asked before the conversion, which moves the position on. For 480
        // frames from 44100 to 48000 the first answer at a stream's start is 442.
        long need = (long)YqAudio_ResampleGetSrcFromDst(h, block);
        INT64 pos = YqAudio_ResampleGetSrcPos(h);
        // The input starts as zeros and is 32 frames longer than the count asked for. Frames past
        // the end of the source keep the zero.
        std::vector<float> in((size_t)(need + 32) * ch, 0.0f);
        for (long i = 0; i < need + 32; ++i)
            for (int c = 0; c < ch; ++c)
                if (pos + i < (INT64)(src.size() / ch))
                    in[(size_t)i * ch + c] = src[(size_t)(pos + i) * ch + c];
        std::vector<float> o((size_t)block * ch);
        // The count passed here is output frames, so the handle must have been opened in
        // fixed-output mode. A source-count handle would take block as input frames and return
        // another number.
        long got = YqAudio_ResampleEx(h, o.data(), in.data(), block);
        EXPECT_EQ(got, block);
        out.insert(out.end(), o.begin(), o.end());
    }
    return out;
}

} // namespace

TEST(KernelResampler, OpenRefusesWhatTheInstanceCannotHold)
{
    // The rows bracket the limits: 0 and 33 channels are refused while 1 and 32 open. Bad counts
    // and rates give E_INVALIDARG, and sample types or flags without a converter give E_NOTIMPL.
    struct { YQSAMPLETYPE type; int src, dst, ch; unsigned flags; HRESULT hr; } cases[] = {
        {YQST_FLOAT32, 44100, 48000, 0, 0, E_INVALIDARG},
        {YQST_FLOAT32, 44100, 48000, 33, 0, E_INVALIDARG},
        {YQST_FLOAT32, 0, 48000, 2, 0, E_INVALIDARG},
        {YQST_FLOAT32, 44100, -1, 2, 0, E_INVALIDARG},
        {YQST_PCM8S, 44100, 48000, 2, 0, E_NOTIMPL},
        {YQST_PCM16BE, 44100, 48000, 2, 0, E_NOTIMPL},
        {YQST_PCM32BE, 44100, 48000, 2, 0, E_NOTIMPL},
        {YQST_UNSUPPORTED, 44100, 48000, 2, 0, E_NOTIMPL},
        {YQST_FLOAT32, 44100, 48000, 2, 4, E_NOTIMPL},
        {YQST_FLOAT32, 44100, 48000, 32, 0x223, S_OK},
        {YQST_PCM24, 44100, 48000, 1, 0x23, S_OK},
    };
    for (auto& k : cases) {
        // Starting from a non-null value proves that a refused open writes null itself. With
        // nullptr here the check below would pass even if the handle were left alone.
        HYQRESAMPLEINSTANCE h = (HYQRESAMPLEINSTANCE)1;
        EXPECT_EQ(YqAudio_ResampleOpen(&h, k.type, k.src, k.dst, k.ch, k.flags), k.hr) << k.type << " " << k.ch;
        if (k.hr != S_OK) {
            EXPECT_EQ(h, nullptr);
        }
        // After a refused open this closes null, so the same call serves both kinds of row.
        YqAudio_ResampleClose(h);
    }
    HYQRESAMPLEINSTANCE h = (HYQRESAMPLEINSTANCE)1;
    // The open by ratio has its own argument checks: a ratio of zero and a count of 40 channels
    // are both refused.
    EXPECT_EQ(YqAudio_ResampleOpenEx(&h, YQST_FLOAT32, 2, 0.0, 0), E_INVALIDARG);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(YqAudio_ResampleOpenEx(&h, YQST_FLOAT32, 40, 1.5, 0), E_INVALIDARG);
    EXPECT_EQ(YqAudio_ResampleClose(nullptr), S_OK);
}

// These checks read the instance's own fields, since the downgrade from the requested flags does
// not show in the return code. Renaming or renumbering those fields means changing this test too.
TEST(KernelResampler, IntegerTypesRunLinearWithoutFilter)
{
    Inst a;
    ASSERT_EQ(YqAudio_ResampleOpen(&a.h, YQST_PCM16, 44100, 48000, 2, 0x233), S_OK);
    EXPECT_EQ(a.h->kind, 2);
    EXPECT_EQ(a.h->quality, 0);
    // No sinc history is allocated for a 16-bit stream, although the flags asked for more than
    // linear conversion.
    EXPECT_EQ(a.h->sincRings, nullptr);
    Inst f;
    ASSERT_EQ(YqAudio_ResampleOpen(&f.h, YQST_FLOAT32, 44100, 48000, 2, 0x240), S_OK);
    EXPECT_EQ(f.h->filters[0].poles, 0);  // quality 0x40 designs nothing
}

// A refused reset must leave channels and type as they were, so checks have to come before
// changes. The test then resets with valid arguments and converts, to show that the instance still
// works.
TEST(KernelResampler, FailedResetKeepsTheInstance)
{
    Inst r;
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, 48000, 2, 0x1203), S_OK);
    // 33 channels fail the same limit as in Open. The zero rates are not the cause, because the
    // reset further down passes them too and succeeds.
    EXPECT_EQ(YqAudio_ResampleReset(r.h, YQST_FLOAT32, 0, 0, 33, 0), E_INVALIDARG);
    EXPECT_EQ(YqAudio_ResampleReset(r.h, YQST_PCM16BE, 0, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(r.h->channels, 2);
    EXPECT_EQ(r.h->type, YQST_FLOAT32);
    // Still usable, and a channel change rebuilds the rings.
    EXPECT_EQ(YqAudio_ResampleReset(r.h, YQST_UNSUPPORTED, 0, 0, 6, 0), S_OK);
    // The stream now expects six interleaved channels, so the source and destination below are
    // sized by six. 480 output frames need about 442 source frames, and 500 are given.
    EXPECT_EQ(r.h->channels, 6);
    auto src = sine(500, 6, 1000, 44100);
    std::vector<float> dst(480 * 6);
    EXPECT_EQ(YqAudio_ResampleEx(r.h, dst.data(), src.data(), 480), 480);
}

TEST(KernelResampler, EqualRatesCopyEveryFrame)
{
    // The two flag values take the block count as source frames and as output frames. At equal
    // rates both mean 100 frames, so the expectations are shared.
    for (unsigned flags : {0x0u, 0x1000u}) {
        Inst r;
        ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_PCM16, 48000, 48000, 2, flags), S_OK);
        // The destination starts at 7, a value the source ramp does not contain (i * 97 - 5000
        // steps from -53 to 44 there). A sample left unwritten therefore fails the comparison.
        std::vector<short> src(200), dst(200, 7);
        for (int i = 0; i < 200; ++i)
            src[i] = (short)(i * 97 - 5000);
        EXPECT_EQ(YqAudio_ResampleEx(r.h, dst.data(), src.data(), 100), 100);
        EXPECT_EQ(src, dst);
        // 200 samples in two channels are 100 frames, and positions count frames.
        EXPECT_EQ(YqAudio_ResampleGetSrcPos(r.h), 100);
        EXPECT_EQ(YqAudio_ResampleGetDstPos(r.h), 100);
    }
    // The one-call conversion with equal lengths writes every frame.
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    w.nChannels = 1;
    w.nSamplesPerSec = 44100;
    w.wBitsPerSample = 32;
    w.nBlockAlign = 4;
    // The filler 9.0 lies far outside the sine's range of -0.5 to 0.5, so an unwritten frame would
    // show.
    std::vector<float> s = sine(64, 1, 1000, 44100), d(64, 9.0f);
    // Both lengths are 64, so the step is one and the exact comparison below is fair: no
    // interpolation rounding is involved.
    EXPECT_EQ(YqAudio_Resample(&w, d.data(), 64, s.data(), 64), S_OK);
    EXPECT_EQ(s, d);
}

TEST(KernelResampler, FixedOutputUpsamplingRepeatsTheLastSourceFrame)
{
    Inst r;
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, 48000, 2, 0x1000), S_OK);
    // 480 frames at 0.91875 source frames each need 441 frames plus the next one.
    EXPECT_EQ(YqAudio_ResampleGetSrcFromDst(r.h, 480), 442);
    auto src = sine(442, 2, 1000, 44100);
    std::vector<float> dst(960);
    // The last output frame sits at 479 * 0.91875 = 440.08 and is interpolated from source frames
    // 440 and 441, which is why 442 frames must be readable.
    EXPECT_EQ(YqAudio_ResampleEx(r.h, dst.data(), src.data(), 480), 480);
    // The block used 442 frames but moves on by 441, since 480 * 0.91875 = 441 exactly. The next
    // block has to begin with frame 441 again.
    EXPECT_EQ(YqAudio_ResampleGetSrcPos(r.h), 441);
    EXPECT_EQ(YqAudio_ResampleGetDstPos(r.h), 480);
    // Offsets are added to both positions.
    YqAudio_ResampleSetSrcOffset(r.h, 1000);
    YqAudio_ResampleSetDstOffset(r.h, 2000);
    // 441 + 1000 and 480 + 2000: an offset shifts what is reported on top of the frames already
    // converted.
    EXPECT_EQ(YqAudio_ResampleGetSrcPos(r.h), 1441);
    EXPECT_EQ(YqAudio_ResampleGetDstPos(r.h), 2480);
}

TEST(KernelResampler, FixedOutputBlocksJoinWithoutAStep)
{
    // Linear, no filter: every output frame must equal the interpolation of
    // the whole source at k * step, whatever block it fell into.
    const double step = 44100.0 / 48000.0;
    // One second of source is ample: 50 blocks move 50 * 441 = 22050 frames, so the zero padding
    // in the helper is not reached.
    auto src = sine(44100, 2, 1000, 44100);
    Inst r;
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, 48000, 2, 0x1000), S_OK);
    auto out = runFixedBlocks(r.h, src, 2, 480, 50);
    EXPECT_EQ(YqAudio_ResampleGetDstPos(r.h), 480 * 50);
    EXPECT_EQ(YqAudio_ResampleGetSrcPos(r.h), 441 * 50);
    double worst = 0;
    // The expected value is computed from k alone, not from a running sum, so an error carried
    // from block to block would grow and show. For k = 1 the position is 0.91875, between source
    // frames 0 and 1.
    for (long k = 0; k < 480 * 50; ++k) {
        double p = k * step;
        long i = (long)p;
        double f = p - i;
        for (int c = 0; c < 2; ++c) {
            double want = src[i * 2 + c] + f * (src[(i + 1) * 2 + c] - src[i * 2 + c]);
            worst = std::fmax(worst, std::fabs(want - out[k * 2 + c]));
        }
    }
    EXPECT_LT(worst, 1e-6);

    // Filtered and sinc streams: many blocks give what one long block gives.
    for (unsigned flags : {0x1202u, 0x1203u}) {
        // A block of 480 ends on a whole source frame (441), while 512 ends at 470.4. The second
        // size forces a fractional phase to be carried over each join.
        for (long block : {480L, 512L}) {
            Inst s, l;
            ASSERT_EQ(YqAudio_ResampleOpenEx(&s.h, YQST_FLOAT32, 2, 48000.0 / 44100.0, flags), S_OK);
            ASSERT_EQ(YqAudio_ResampleOpenEx(&l.h, YQST_FLOAT32, 2, 48000.0 / 44100.0, flags), S_OK);
            auto blocks = runFixedBlocks(s.h, src, 2, block, 20);
            // The reference runs the same number of output frames as one block on a second
            // instance, so the two share no state.
            auto whole = runFixedBlocks(l.h, src, 2, block * 20, 1);
            ASSERT_EQ(blocks.size(), whole.size());
            double diff = 0;
            for (size_t i = 0; i < blocks.size(); ++i)
                diff = std::fmax(diff, std::fabs(blocks[i] - whole[i]));
            EXPECT_LT(diff, 1e-4) << std::hex << flags << std::dec << " block " << block;
            // Equal samples are not enough, because the next read starts at this position.
            // Rounding it differently per block would shift later reads.
            EXPECT_EQ(YqAudio_ResampleGetSrcPos(s.h), YqAudio_ResampleGetSrcPos(l.h));
        }
    }
}

// Here the count passed to the conversion is source frames, and the return value says how many
// output frames came out. The interval between the last frame of one block and the first of the
// next can only be filled from saved history.
TEST(KernelResampler, SourceCountModeCarriesThePhase)
{
    // Up and down, float and 16-bit: blocks of source frames in a row give
    // the interpolation of the whole source, with the history bridging blocks.
    for (double dstRate : {48000.0, 32000.0, 96000.0, 22050.0}) {
        const double step = 44100.0 / dstRate;
        auto src = sine(4410, 1, 440, 44100);
        Inst r;
        ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, (int)dstRate, 1, 0), S_OK);
        std::vector<float> out;
        // Ten blocks of 441 frames cover the 4410 source frames. The sample pointer moves by pos
        // because the stream is mono.
        for (long pos = 0; pos < 4410; pos += 441) {
            // The largest yield is at 96000, about 960 frames per block, so 2000 leaves room.
            std::vector<float> o(2000);
            long got = YqAudio_ResampleEx(r.h, o.data(), src.data() + pos, 441);
            // The output count can differ from block to block, so just the frames reported are
            // appended.
            out.insert(out.end(), o.begin(), o.begin() + got);
        }
        EXPECT_EQ(YqAudio_ResampleGetSrcPos(r.h), 4410);
        // At 48000 this is 4410 / 0.91875 = 4800 frames. The margin of two allows for positions
        // near the end that lack a following source frame.
        EXPECT_NEAR((double)out.size(), 4410 / step, 2.0);
        double worst = 0;
        for (size_t k = 0; k < out.size(); ++k) {
            double p = k * step;
            long i = (long)p;
            double f = p - i;
            // On the last source frame there is no neighbour to interpolate towards, so the frame
            // itself is expected and src[i + 1] is not read.
            double want = i + 1 < 4410 ? src[i] + f * (src[i + 1] - src[i]) : src[i];
            worst = std::fmax(worst, std::fabs(want - out[k]));
        }
        EXPECT_LT(worst, 1e-5) << dstRate;
    }
}

// For each integer format the source is written as raw bytes while val keeps the same samples as
// numbers. The expected output is interpolated from val in double precision, apart from the
// kernels' own arithmetic.
TEST(KernelResampler, IntegerKernelsFollowTheRationalPosition)
{
    struct { YQSAMPLETYPE type; int bytes; } types[] = {
        {YQST_PCM8, 1}, {YQST_PCM16, 2}, {YQST_PCM24, 3}, {YQST_PCM32, 4}, {YQST_PCM24IN32, 4},
    };
    for (auto& t : types) {
        for (int dst : {48000, 32000}) {
            const long n = 300;
            std::vector<double> val(n);
            std::vector<unsigned char> src((size_t)n * t.bytes);
            for (long i = 0; i < n; ++i) {
                double v = std::sin(i * 0.05) * 0.9;
                if (t.type == YQST_PCM8) {
                    int s = (int)(v * 127);
                    // 8-bit samples are unsigned with silence at 128, so -127 is stored as 1. The
                    // reading side below subtracts the same 128.
                    src[i] = (unsigned char)(s + 128);
                    val[i] = s;
                } else if (t.type == YQST_PCM16) {
                    short s = (short)(v * 32767);
                    memcpy(&src[i * 2], &s, 2);
                    val[i] = s;
                } else if (t.type == YQST_PCM24) {
                    int s = (int)(v * 8388607);
                    // The three bytes are stored lowest first, and val keeps the signed integer
                    // they came from.
                    src[i * 3] = (unsigned char)s;
                    src[i * 3 + 1] = (unsigned char)(s >> 8);
                    src[i * 3 + 2] = (unsigned char)(s >> 16);
                    val[i] = s;
                } else {
                    // The 24-in-32 format keeps its value in the low 24 bits of a sign-extended
                    // int, so its scale is 8388607 and not the 32-bit one.
                    int s = (int)(v * (t.type == YQST_PCM32 ? 2147483000.0 : 8388607.0));
                    memcpy(&src[i * 4], &s, 4);
                    val[i] = s;
                }
            }
            Inst r;
            ASSERT_EQ(YqAudio_ResampleOpen(&r.h, t.type, 44100, dst, 1, 0), S_OK);
            // 300 source frames become at most about 327 at 48000, so 600 frames hold either
            // rate's output.
            std::vector<unsigned char> out(600 * t.bytes);
            long got = YqAudio_ResampleEx(r.h, out.data(), src.data(), n);
            ASSERT_GT(got, 0);
            double unit = t.type == YQST_PCM24 ? 1.0 : 1.0;
            for (long k = 0; k < got; ++k) {
                // The position is kept as a fraction over dst, so it has no rounding. For k = 3 at
                // 48000, m = 132300 gives source frame 2 and a remainder of 36300, a fraction of
                // 0.75625.
                long long m = (long long)k * 44100;
                long i = (long)(m / dst);
                double f = (double)(m % dst) / dst;
                // A position exactly on a source frame takes that frame and leaves val[i + 1]
                // unread.
                double want = f ? val[i] + f * (val[i + 1] - val[i]) : val[i];
                double have;
                if (t.type == YQST_PCM8) have = (int)out[k] - 128;
                else if (t.type == YQST_PCM16) { short s; memcpy(&s, &out[k * 2], 2); have = s; }
                else if (t.type == YQST_PCM24) {
                    // The bytes go into the top of the int so that the sign bit lands in bit 31,
                    // and the division brings the scale back. Bytes FF FF FF become -256, which
                    // gives -1.
                    int s = (int)((unsigned)out[k * 3] << 8 | (unsigned)out[k * 3 + 1] << 16 | (unsigned)out[k * 3 + 2] << 24);
                    have = s / 256.0;
                } else { int s; memcpy(&s, &out[k * 4], 4); have = s; }
                // A difference of up to one integer step is allowed, which covers a kernel that
                // rounds or truncates its result.
                ASSERT_NEAR(have, want, 1.0 * unit) << t.type << " at " << k;
            }
            // The carried integer phase matches the double phase.
            EXPECT_DOUBLE_EQ(r.h->phase, (double)r.h->intPhase / dst);
        }
    }
}

// The same input is converted once into a separate buffer and once over itself, on two instances
// so that neither sees the other's history. The separate result is the reference.
TEST(KernelResampler, InPlaceConversionMatchesSeparateBuffers)
{
    for (YQSAMPLETYPE type : {YQST_FLOAT32, YQST_PCM16}) {
        // 48000 makes the output longer than the input (about 435 frames from 400), so writing
        // from the front would overwrite frames not yet read. 44000 and 32000 shrink it, slightly
        // and clearly.
        for (int dst : {48000, 44000, 32000}) {
            const int ch = 2;
            const long n = 400;
            // The buffer is twice the size of the float input, because the in-place result at
            // 48000 outgrows its source.
            std::vector<unsigned char> src(n * ch * 4 * 2);
            auto s = sine(n, ch, 997, 44100);
            for (long i = 0; i < n * ch; ++i) {
                if (type == YQST_FLOAT32)
                    memcpy(&src[i * 4], &s[i], 4);
                else {
                    short v = (short)(s[i] * 30000);
                    memcpy(&src[i * 2], &v, 2);
                }
            }
            Inst a, b;
            ASSERT_EQ(YqAudio_ResampleOpen(&a.h, type, 44100, dst, ch, 0), S_OK);
            ASSERT_EQ(YqAudio_ResampleOpen(&b.h, type, 44100, dst, ch, 0), S_OK);
            // The copy is taken before either conversion, so both start from identical bytes.
            std::vector<unsigned char> sep(src.size()), inplace = src;
            long n1 = YqAudio_ResampleEx(a.h, sep.data(), src.data(), n);
            long n2 = YqAudio_ResampleEx(b.h, inplace.data(), inplace.data(), n);
            ASSERT_EQ(n1, n2);
            // Bytes past the output are left out of the comparison: the in-place buffer can still
            // hold old source samples there, while the separate one holds its initial zeros.
            size_t bytes = (size_t)n1 * ch * (type == YQST_FLOAT32 ? 4 : 2);
            EXPECT_EQ(memcmp(sep.data(), inplace.data(), bytes), 0) << type << " " << dst;
        }
    }
}

TEST(KernelResampler, PhaseOfMinusOneGivesThePreviousLastFrame)
{
    Inst r;
    // Doubling the rate gives a step of 0.5. The second block then has known places to check: -1
    // is the saved last frame and 0 is the first new one.
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, 88200, 1, 0), S_OK);
    float a[4] = {0.1f, 0.2f, 0.3f, 0.4f}, out[16];
    long got = YqAudio_ResampleEx(r.h, out, a, 4);
    EXPECT_EQ(got, 7);  // positions 0, 0.5, ... 3
    EXPECT_FLOAT_EQ(out[6], 0.4f);
    // Set by hand, since after positions 0 to 3 the stream would go on at 3.5, which is -0.5 as
    // seen from the next block. A phase of -1 asks for the saved frame itself.
    r.h->phase = -1.0;
    float b[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    got = YqAudio_ResampleEx(r.h, out, b, 4);
    ASSERT_GT(got, 0);
    EXPECT_EQ(out[0], 0.4f);
    // The next position is -0.5, halfway between the saved 0.4 and the new 0.9, so 0.65 is
    // expected.
    EXPECT_FLOAT_EQ(out[1], 0.4f + (0.9f - 0.4f) * 0.5f);
}

TEST(KernelResampler, SincConverterInterpolatesAndRefusesOneBuffer)
{
    // Two instances are opened so that one can be closed while the other goes on to convert.
    Inst r, other;
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 44100, 48000, 1, 0x3), S_OK);
    ASSERT_EQ(YqAudio_ResampleOpen(&other.h, YQST_FLOAT32, 44100, 48000, 1, 0x3), S_OK);
    std::vector<float> buf(100, 0.25f), copy = buf;
    // Source and destination are the same buffer, which this converter refuses by returning 0
    // frames. The comparison with the copy shows that it wrote nothing first.
    EXPECT_EQ(YqAudio_Resample_Sinc(YQST_FLOAT32, 1, buf.data(), 50, buf.data(), 50, r.h), 0);
    EXPECT_EQ(buf, copy);
    // The buffers differ this time, so the 16-bit type is the reason for the zero.
    EXPECT_EQ(YqAudio_Resample_Sinc(YQST_PCM16, 1, buf.data(), 50, copy.data(), 50, r.h), 0);
    // Closing one kind-3 instance leaves the shared table for the other.
    YqAudio_ResampleClose(r.h);
    // Without this the destructor of r would close the handle again.
    r.h = nullptr;
    // Integer positions reproduce the source frames: at t = k the windowed
    // sinc weighs only frame k.
    auto s = sine(400, 1, 1000, 44100);
    std::vector<float> out(400);
    // The step of a direct call comes from its two counts: 400 to 400 is a step of one, whatever
    // rates the instance was opened with.
    long got = YqAudio_Resample_Sinc(YQST_FLOAT32, 1, out.data(), 400, s.data(), 400, other.h);
    EXPECT_GT(got, 380);
    for (long k = 0; k < got; ++k)
        EXPECT_NEAR(out[k], s[k], 2e-5) << k;  // tabulated kernel: tiny weights off the centre
    // A flushing call gives the last frames that the look-ahead held back.
    std::vector<float> tail(40);
    // A null source with a count of zero asks for the held-back end of the stream. At a step of
    // one that is at most 13 frames, and at least one must come.
    long flushed = YqAudio_Resample_Sinc(YQST_FLOAT32, 1, tail.data(), 40, nullptr, 0, other.h);
    EXPECT_GT(flushed, 0);
    EXPECT_LE(flushed, 13);
}

// Windows half of resampler_test.py: a 1 kHz sine at 44.1 kHz through
// fixed-output blocks of 480 frames into 48 kHz, in each converter mode.
TEST(DISABLED_DspResamplerInterop, WriteSines)
{
    // Google Test skips names starting with DISABLED_ unless told to run them. If they are run
    // without an output directory, the test fails instead of passing without having written
    // anything.
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    // Two seconds are 88200 frames, and the 190 blocks below move 190 * 441 = 83790, so the stream
    // stays inside the source.
    auto src = sine(44100 * 2, 2, 1000, 44100, 0.5);
    FILE* in = fopen((dir + "\\source.f32").c_str(), "wb");
    ASSERT_NE(in, nullptr);
    fwrite(src.data(), 4, src.size(), in);
    fclose(in);
    FILE* log = fopen((dir + "\\positions.txt").c_str(), "w");
    ASSERT_NE(log, nullptr);
    struct { const char* name; unsigned flags; } modes[] = {
        {"linear", 0x1000}, {"lowpass", 0x1202}, {"sinc", 0x1203}, {"sincfilter", 0x1223},
    };
    for (auto& m : modes) {
        Inst r;
        ASSERT_EQ(YqAudio_ResampleOpenEx(&r.h, YQST_FLOAT32, 2, 48000.0 / 44100.0, m.flags), S_OK);
        std::vector<float> out;
        for (int k = 0; k < 190; ++k) {
            // Read before the block so that the log shows the source position on both sides of it,
            // next to the destination position reached.
            INT64 before = YqAudio_ResampleGetSrcPos(r.h);
            auto block = runFixedBlocks(r.h, src, 2, 480, 1);
            fprintf(log, "%s %d %lld %lld %lld\n", m.name, k, (long long)before,
                    (long long)YqAudio_ResampleGetSrcPos(r.h), (long long)YqAudio_ResampleGetDstPos(r.h));
            out.insert(out.end(), block.begin(), block.end());
        }
        FILE* f = fopen((dir + "\\" + m.name + ".f32").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(out.data(), 4, out.size(), f);
        fclose(f);
    }
    fclose(log);
}

// The sinc converter needs frames on both sides of a position, so a block's last outputs wait for
// the next block. Cutting the source into ten parts must give the same number of frames as one
// call, with nearly equal samples.
TEST(KernelResampler, SincSourceCountBlocksMatchOneCall)
{
    auto src = sine(4410, 2, 1000, 44100);
    for (int dst : {48000, 32000}) {
        Inst blocks, whole;
        ASSERT_EQ(YqAudio_ResampleOpen(&blocks.h, YQST_FLOAT32, 44100, dst, 2, 0x3), S_OK);
        ASSERT_EQ(YqAudio_ResampleOpen(&whole.h, YQST_FLOAT32, 44100, dst, 2, 0x3), S_OK);
        std::vector<float> a;
        for (long pos = 0; pos < 4410; pos += 441) {
            std::vector<float> o(2 * 1000);
            // Counts are in frames but the pointer moves in samples, so pos is doubled for the two
            // channels here and got is doubled in the insert.
            long got = YqAudio_ResampleEx(blocks.h, o.data(), src.data() + 2 * pos, 441);
            a.insert(a.end(), o.begin(), o.begin() + 2 * got);
        }
        std::vector<float> b(2 * 6000);
        long got = YqAudio_ResampleEx(whole.h, b.data(), src.data(), 4410);
        // Comparing lengths first also protects the loop below from reading past the shorter
        // result.
        ASSERT_EQ((long)a.size(), 2 * got);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR(a[i], b[i], 1e-6) << i;
        // The look-ahead of 12 frames is what is still held back.
        EXPECT_NEAR(got * (44100.0 / dst), 4410 - 13, 2.0);
    }
}

// The destination length alone sets the step here: 441 source frames are squeezed into 100 or 300,
// copied to 441, or stretched to 1000.
TEST(KernelResampler, OneCallConversionStaysWithinTheDestination)
{
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = 2;
    w.nSamplesPerSec = 44100;
    w.wBitsPerSample = 16;
    w.nBlockAlign = 4;
    for (long dstFrames : {100L, 300L, 441L, 1000L}) {
        // Eight extra samples after the destination act as a guard. The fill value 12345 is not a
        // multiple of 30, so it equals no source sample.
        std::vector<short> src(2 * 441), dst(2 * dstFrames + 8, 12345);
        for (int i = 0; i < 2 * 441; ++i)
            src[i] = (short)(i * 30);
        EXPECT_EQ(YqAudio_Resample(&w, dst.data(), dstFrames, src.data(), 441), S_OK);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dst[2 * dstFrames + i], 12345) << dstFrames;
        // Output frame 0 sits at source position 0, so it must be the first source frame, here 0
        // and 30. The filler also shows if the frame was not written at all.
        EXPECT_EQ(dst[0], src[0]);
        EXPECT_EQ(dst[1], src[1]);
    }
}

// A converter that filters its input where it lies would change src, so the whole source is
// compared with a copy taken before the call.
TEST(KernelResampler, ReadOnlySourceIsLeftUntouched)
{
    for (unsigned flags : {0x2222u, 0x2223u}) {
        Inst r;
        ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT32, 48000, 44100, 2, flags), S_OK);
        auto src = sine(960, 2, 1000, 48000);
        auto copy = src;
        std::vector<float> dst(2 * 960);
        EXPECT_GT(YqAudio_ResampleEx(r.h, dst.data(), src.data(), 960), 0);
        EXPECT_EQ(src, copy) << std::hex << flags;
    }
}

TEST(KernelResampler, IntegerStreamOpenedByRatio)
{
    // Opened by ratio, a 16-bit stream steps on a fine fixed-point base and
    // stays within a step of the stream opened by its rates.
    std::vector<short> src(2000);
    for (int i = 0; i < 2000; ++i)
        src[i] = (short)(20000 * std::sin(i * 0.02));
    // Both instances read the same source and should agree, though one is told the exact rates and
    // the other a rounded double.
    Inst byRates, byRatio;
    ASSERT_EQ(YqAudio_ResampleOpen(&byRates.h, YQST_PCM16, 44100, 48000, 1, 0x1000), S_OK);
    ASSERT_EQ(YqAudio_ResampleOpenEx(&byRatio.h, YQST_PCM16, 1, 48000.0 / 44100.0, 0x1000), S_OK);
    for (int block = 0; block < 3; ++block) {
        std::vector<short> a(480), b(480);
        INT64 pa = YqAudio_ResampleGetSrcPos(byRates.h), pb = YqAudio_ResampleGetSrcPos(byRatio.h);
        // Each stream reads from its own reported position, so a disagreement here would make the
        // sample comparison meaningless.
        ASSERT_EQ(pa, pb);
        ASSERT_EQ(YqAudio_ResampleEx(byRates.h, a.data(), src.data() + pa, 480), 480);
        ASSERT_EQ(YqAudio_ResampleEx(byRatio.h, b.data(), src.data() + pb, 480), 480);
        for (int i = 0; i < 480; ++i)
            ASSERT_NEAR(a[i], b[i], 1) << block << " " << i;
    }
}

// Windows half of resampler_test.py's kernel check: the sinc converter's
// response to one impulse, sampled at eighths of a source frame.
TEST(DISABLED_DspResamplerInterop, WriteSincKernel)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    Inst r;
    // The rates 1 and 8 match the direct call below, where 64 source frames for 512 output frames
    // give a step of 1/8.
    ASSERT_EQ(YqAudio_ResampleOpen(&r.h, YQST_FLOAT64, 1, 8, 1, 0x3), S_OK);
    std::vector<double> src(64, 0.0), out(512, 0.0);
    // With a single sample of 1 among zeros, each output frame equals the kernel's weight at its
    // distance from frame 20. Output frame 160 is the centre.
    src[20] = 1.0;
    long got = YqAudio_Resample_Sinc(YQST_FLOAT64, 1, out.data(), 512, src.data(), 64, r.h);
    // Output up to source position 34 reaches 14 frames past the impulse, which covers the
    // look-ahead side of the kernel.
    ASSERT_GT(got, 8 * 34);
    FILE* f = fopen((dir + "\\sinckernel.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (long k = 0; k < got; ++k)
        fprintf(f, "%.17g %.17g\n", k / 8.0 - 20.0, out[k]);
    fclose(f);
}

namespace {

// A source of noise and two tones, so that every tap weight shows.
template <typename T>
std::vector<T> mixedSource(long frames, int channels, unsigned seed)
{
    std::vector<T> v((size_t)frames * channels);
    unsigned x = seed;
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Unsigned arithmetic wraps around by definition, so one seed gives the same samples
            // on each run. The generator steps once per sample, which gives the channels different
            // noise.
            x = x * 1664525u + 1013904223u;
            // The top 24 bits become a value from 0 up to 1, then noise within 0.2 of zero. With
            // both tones the sum stays within 0.7.
            double noise = ((x >> 8) / 16777216.0 - 0.5) * 0.4;
            v[(size_t)i * channels + c] =
                (T)(noise + 0.3 * std::sin(0.05 * i + c) + 0.2 * std::sin(0.71 * i + 2 * c));
        }
    return v;
}

template <typename T>
void writeFile(const std::string& path, const std::vector<T>& v)
{
    // ASSERT needs a function returning void, and it leaves just this helper: the calling test
    // runs on after a failure here. Binary mode keeps newline bytes from being translated.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(v.data(), sizeof(T), v.size(), f);
    fclose(f);
}

// Converts a stream in blocks of the sizes given in turn: output frames in
// fixed-output mode (each block reading from the source position), source
// frames otherwise.
template <typename T>
std::vector<T> runStream(HYQRESAMPLEINSTANCE h, const std::vector<T>& src, int ch, bool fixed,
                         const std::vector<long>& sizes, long total)
{
    std::vector<T> out;
    const long frames = (long)(src.size() / ch);
    // done counts output frames in fixed-output mode and source frames otherwise, in the same unit
    // as total. at is the read position for source-count mode alone.
    long done = 0, at = 0;
    for (size_t k = 0; done < total; ++k) {
        // The sizes repeat in a cycle, so the list must not be empty and its entries must be
        // positive. The last block is cut to end exactly at total.
        long n = sizes[k % sizes.size()];
        if (n > total - done)
            n = total - done;
        if (fixed) {
            long need = (long)YqAudio_ResampleGetSrcFromDst(h, n);
            INT64 pos = YqAudio_ResampleGetSrcPos(h);
            // Each block gets a fresh buffer with zeros past the end of the source, so the
            // converter cannot lean on bytes left from the block before.
            std::vector<T> in((size_t)(need + 32) * ch, (T)0);
            for (long i = 0; i < need + 32 && pos + i < frames; ++i)
                for (int c = 0; c < ch; ++c)
                    in[(size_t)i * ch + c] = src[(size_t)(pos + i) * ch + c];
            std::vector<T> o((size_t)n * ch);
            EXPECT_EQ(YqAudio_ResampleEx(h, o.data(), in.data(), n), n);
            out.insert(out.end(), o.begin(), o.end());
            done += n;
        } else {
            // A block that would run past the source ends the stream instead of being padded, so
            // callers keep total within the source length.
            if (at + n > frames)
                break;
            std::vector<T> in(src.begin() + (size_t)at * ch, src.begin() + (size_t)(at + n) * ch);
            // Room for four output frames per source frame plus 64. The source-count streams here
            // go up to a ratio of 2.5, and a ratio above four would need more.
            std::vector<T> o((size_t)(n * 4 + 64) * ch);
            long got = YqAudio_ResampleEx(h, o.data(), in.data(), n);
            out.insert(out.end(), o.begin(), o.begin() + (size_t)got * ch);
            at += n;
            done += n;
        }
    }
    return out;
}

} // namespace

TEST(KernelResampler, SincStreamsGiveTheSameBitsInAnySplit)
{
    // Exact positions: blocks of any size give the frames of one call, bit
    // for bit, up and down, at a ratio of small terms and at one of none.
    struct Case {
        // Rows opened by ratio leave both rates at zero, and rows opened by rates leave the ratio
        // at zero, which picks the open call below.
        int srcRate, dstRate;
        double ratio;  // > 0: opened by this ratio
        int ch;
    } cases[] = {
        {44100, 48000, 0, 2}, {48000, 44100, 0, 1}, {22050, 48000, 0, 3}, {0, 0, 1.0001234567, 2}, {0, 0, 0.3141, 1},
    };
    for (const Case& c : cases) {
        auto src = mixedSource<float>(12000, c.ch, 7);
        for (unsigned mode : {0x1003u, 0x0003u}) {
            const bool fixed = (mode & YQRESAMPLE_FIXEDOUTPUT) != 0;
            Inst whole, split;
            for (Inst* i : {&whole, &split}) {
                if (c.ratio > 0)
                    ASSERT_EQ(YqAudio_ResampleOpenEx(&i->h, YQST_FLOAT32, c.ch, c.ratio, mode), S_OK);
                else
                    ASSERT_EQ(YqAudio_ResampleOpen(&i->h, YQST_FLOAT32, c.srcRate, c.dstRate, c.ch, mode), S_OK);
            }
            // 9000 output frames or 11000 source frames. The second stays under the 12000
            // available, so no source-count block is dropped for lack of input.
            const long total = fixed ? 9000 : 11000;
            auto a = runStream(whole.h, src, c.ch, fixed, {total}, total);
            // The sizes add up to 5066, so the list is used again from its start. Single frames
            // next to blocks of thousands put joins at many different phases.
            auto b = runStream(split.h, src, c.ch, fixed, {1, 2, 479, 13, 1500, 7, 3000, 64}, total);
            ASSERT_EQ(a.size(), b.size()) << c.srcRate << " " << c.ratio << " mode " << mode;
            ASSERT_GT(a.size(), 0u);
            // Comparing bytes is stricter than comparing floats: even a zero of the other sign
            // counts as a difference.
            EXPECT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0)
                << c.srcRate << " " << c.ratio << " mode " << mode;
            EXPECT_EQ(YqAudio_ResampleGetSrcPos(whole.h), YqAudio_ResampleGetSrcPos(split.h));
            EXPECT_EQ(YqAudio_ResampleGetDstPos(whole.h), YqAudio_ResampleGetDstPos(split.h));
        }
    }
}

// Output blocks the way a track's render cuts a resampled source: at most
// 2,048 frames, each ending where its source frames (with a 36-frame margin)
// would run past the end of a 24,576-frame disk read.
std::vector<long> requestEndBlocks(double ratio, long total)
{
    // The ratio must be positive, or fit would stay below one and the loop would not end. The last
    // block may pass total, which runStream then cuts.
    std::vector<long> sizes;
    long at = 0;
    long long requestEnd = 24576;
    while (at < total) {
        // The output frames that the current read can still supply. At a ratio of 1 the limit is
        // 24540: eleven blocks of 2048 reach 22528, a short one of 2012 follows, and then the next
        // read begins.
        long long fit = (long long)std::floor((double)(requestEnd - 36) * ratio) - at;
        if (fit < 1) {
            requestEnd += 24576;
            continue;
        }
        const long n = (long)(fit < 2048 ? fit : 2048);
        sizes.push_back(n);
        at += n;
    }
    return sizes;
}

TEST(KernelResampler, LinearStreamsGiveTheSameBitsInAnySplit)
{
    // Each output frame of a float stream depends on the source and on its
    // own place in the stream only: blocks of any size give the frames of
    // one call, bit for bit.  Up and down, with the output filter, with the
    // source filter and without, at a ratio of small terms and at some of
    // none; fixed-output mode (a track's render, the stream reader) and
    // source-count mode.
    struct Case {
        double ratio;
        unsigned flags;
        int ch;
    } cases[] = {
        {44100.0 / 48000.0, 0x3222, 2}, {48000.0 / 44100.0, 0x3222, 2}, {48000.0 / 44100.0, 0x3202, 2},
        {44100.0 / 48000.0, 0x1202, 2}, {48000.0 / 44100.0, 0x1202, 1}, {44100.0 / 32000.0, 0x3222, 2},
        {1.0001234567, 0x3222, 1},      {0.3141, 0x3222, 2},           {44100.0 / 48000.0, 0x0222, 2},
        {2.5, 0x0200, 1},
    };
    const long total = 60000;
    for (const Case& c : cases) {
        // Below a ratio of 1 more source than output is needed: 60000 frames at 0.3141 take about
        // 191000. Above 1 the length stays at 62000, enough for source-count mode, where total
        // counts source frames.
        auto src = mixedSource<float>((long)(total / std::fmin(c.ratio, 1.0)) + 2000, c.ch, 9);
        const bool fixed = (c.flags & YQRESAMPLE_FIXEDOUTPUT) != 0;
        const std::vector<std::vector<long>> splits = {
            {1}, {1, 2, 479, 13, 1500, 7, 3000, 64}, {2048}, {997, 1, 1, 1, 4093}, requestEndBlocks(c.ratio, total),
        };
        // The one-call stream is made once per case and serves as the reference for the five
        // splits, each of which gets a new instance.
        Inst whole;
        ASSERT_EQ(YqAudio_ResampleOpenEx(&whole.h, YQST_FLOAT32, c.ch, c.ratio, c.flags), S_OK);
        const auto a = runStream(whole.h, src, c.ch, fixed, {total}, total);
        ASSERT_GT(a.size(), 0u);
        for (size_t k = 0; k < splits.size(); ++k) {
            Inst split;
            ASSERT_EQ(YqAudio_ResampleOpenEx(&split.h, YQST_FLOAT32, c.ch, c.ratio, c.flags), S_OK);
            const auto b = runStream(split.h, src, c.ch, fixed, splits[k], total);
            const std::string what =
                "ratio " + std::to_string(c.ratio) + " flags " + std::to_string(c.flags) + " split " + std::to_string(k);
            ASSERT_EQ(a.size(), b.size()) << what;
            // differ counts the unequal samples and first keeps the index of the earliest. The
            // increment happens on unequal samples alone, so differences at 10 and 12 leave 2 and
            // 10.
            size_t differ = 0, first = a.size();
            for (size_t i = 0; i < a.size(); ++i)
                if (memcmp(&a[i], &b[i], sizeof(float)) != 0 && differ++ == 0)
                    first = i;
            EXPECT_EQ(differ, 0u) << what << ": first at sample " << first;
            EXPECT_EQ(YqAudio_ResampleGetSrcPos(whole.h), YqAudio_ResampleGetSrcPos(split.h)) << what;
            EXPECT_EQ(YqAudio_ResampleGetDstPos(whole.h), YqAudio_ResampleGetDstPos(split.h)) << what;
        }
    }
}

TEST(KernelResampler, SincCountsAgreeWithTheConversion)
{
    // The source frames GetSrcFromDst reports for n output frames are the
    // fewest from which source-count mode makes n frames, and those frames
    // are the ones fixed-output mode makes.
    for (double ratio : {48000.0 / 44100.0, 44100.0 / 48000.0, 1.0001234567, 0.125, 8.0}) {
        auto src = mixedSource<float>(40000, 1, 3);
        for (long n : {1L, 480L, 333L, 1000L}) {
            // Three fresh instances at the start of their streams: one makes n frames, one is fed
            // the reported source count, and one is fed a frame less.
            Inst f, enough, fewer;
            ASSERT_EQ(YqAudio_ResampleOpenEx(&f.h, YQST_FLOAT32, 1, ratio, 0x1003), S_OK);
            ASSERT_EQ(YqAudio_ResampleOpenEx(&enough.h, YQST_FLOAT32, 1, ratio, 0x0003), S_OK);
            ASSERT_EQ(YqAudio_ResampleOpenEx(&fewer.h, YQST_FLOAT32, 1, ratio, 0x0003), S_OK);
            // Source-count mode may give more than n frames, since at a ratio of 8 one further
            // source frame can release eight output frames.
            std::vector<float> o((size_t)n), p((size_t)n * 16 + 64), q((size_t)n * 16 + 64);
            const long need = (long)YqAudio_ResampleGetSrcFromDst(f.h, n);
            ASSERT_GT(need, 0);
            ASSERT_EQ(YqAudio_ResampleEx(f.h, o.data(), src.data(), n), n);
            long got = YqAudio_ResampleEx(enough.h, p.data(), src.data(), need);
            EXPECT_GE(got, n) << ratio << " block " << n;
            EXPECT_EQ(memcmp(o.data(), p.data(), n * sizeof(float)), 0) << ratio << " block " << n;
            // This is what makes the count a minimum: with one source frame fewer, the n-th output
            // frame must not come out yet.
            EXPECT_LT(YqAudio_ResampleEx(fewer.h, q.data(), src.data(), need - 1), n) << ratio << " block " << n;
        }
    }
}

// Windows half of sincprecision_test.py: streams through the sinc converter
// at small-term ratios, at one without small terms, in double precision and
// through direct calls of varying steps, with the source and each call's
// counts, for a reference computed in extended precision.
TEST(DISABLED_DspSincPrecision, WriteStreams)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    // Each line holds a name, the step in source frames per output frame, the channel count and
    // the sample format.
    FILE* log = fopen((dir + "\\streams.txt").c_str(), "w");
    ASSERT_NE(log, nullptr);
    {
        auto src = mixedSource<float>(30000, 2, 11);
        writeFile(dir + "\\src2.f32", src);
        struct { const char* name; int from, to; double ratio; unsigned mode; } runs[] = {
            {"up", 44100, 48000, 0, 0x1003}, {"down", 48000, 44100, 0, 0x0003}, {"wide", 22050, 48000, 0, 0x1003},
            {"odd", 0, 0, 1.0001234567, 0x1003},
        };
        for (auto& r : runs) {
            Inst h;
            if (r.ratio > 0)
                ASSERT_EQ(YqAudio_ResampleOpenEx(&h.h, YQST_FLOAT32, 2, r.ratio, r.mode), S_OK);
            else
                ASSERT_EQ(YqAudio_ResampleOpen(&h.h, YQST_FLOAT32, r.from, r.to, 2, r.mode), S_OK);
            const bool fixed = (r.mode & YQRESAMPLE_FIXEDOUTPUT) != 0;
            // The total is output frames in fixed-output mode and source frames otherwise, where
            // 29000 of the 30000 are used.
            auto out = runStream(h.h, src, 2, fixed, {480, 1, 1024, 77}, fixed ? 20000 : 29000);
            writeFile(dir + "\\" + r.name + ".f32", out);
            // An open by ratio takes output over source, so the step is its inverse. 17 digits let
            // the reader recover the same double.
            fprintf(log, "%s %.17g 2 f32\n", r.name, r.ratio > 0 ? 1.0 / r.ratio : (double)r.from / r.to);
        }
    }
    {
        auto src = mixedSource<double>(30000, 1, 5);
        writeFile(dir + "\\src1.f64", src);
        Inst h;
        ASSERT_EQ(YqAudio_ResampleOpen(&h.h, YQST_FLOAT64, 44100, 48000, 1, 0x1003), S_OK);
        auto out = runStream(h.h, src, 1, true, {480, 999}, 20000);
        writeFile(dir + "\\double.f64", out);
        fprintf(log, "double %.17g 1 f64\n", 44100.0 / 48000.0);
    }
    {
        // Direct calls, each at its own step b / a.
        auto src = mixedSource<float>(30000, 2, 11);
        Inst h;
        ASSERT_EQ(YqAudio_ResampleOpen(&h.h, YQST_FLOAT32, 44100, 48000, 2, 0x3), S_OK);
        FILE* calls = fopen((dir + "\\direct.txt").c_str(), "w");
        ASSERT_NE(calls, nullptr);
        std::vector<float> out;
        long at = 0;
        // Each pair is output frames and then source frames. The steps run from 1/8 (512 from 64)
        // to 8 (64 from 512), changing with each call on one instance.
        const long steps[][2] = {{480, 441}, {480, 442}, {100, 92}, {1000, 919}, {512, 64}, {64, 512}};
        for (int k = 0; k < 40; ++k) {
            const long a = steps[k % 6][0], b = steps[k % 6][1];
            std::vector<float> o((size_t)a * 2);
            long got = YqAudio_Resample_Sinc(YQST_FLOAT32, 2, o.data(), a, src.data() + (size_t)at * 2, b, h.h);
            // got is logged because it can differ from a, and the reference needs it to cut the
            // joined output back into calls.
            fprintf(calls, "%ld %ld %ld\n", a, b, got);
            out.insert(out.end(), o.begin(), o.begin() + (size_t)got * 2);
            // The source moves on by b whatever got was, as the converter keeps the frames it
            // still needs. The 40 calls use 16714 frames, well within the 30000.
            at += b;
        }
        fclose(calls);
        writeFile(dir + "\\direct.f32", out);
    }
    fclose(log);
}
