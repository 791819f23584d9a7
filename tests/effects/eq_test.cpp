// eq_test.cpp - the EQ's section design against the worked examples, its
// section lists, per-format processing and limits, its parameter clamping
// and its tail mode.
#include <cmath>
#include <cstring>

#include "effectsfixture.h"
#include "eqdesign.h"

using namespace effects_test;
using corv::EqSectionCoeffs;

namespace {

// Tests the equaliser at two levels. The EqDesign tests call the design functions and EqSections
// directly, where prepare sets up the format, design turns parameters into sections and process
// runs them, in that order. The EqFilter tests go through the library's interfaces, which add
// clamping, presets and change tracking. Both build their parameters as whole records, with gains
// in tenths of a decibel.
constexpr double kPi = 3.14159265358979323846;

// Equals the record of a new filter except that the four bands are disabled, so a test enables
// just the bands it needs.
EqParams allOff()
{
    EqParams p = {{0, 0, 0, 0}, {10, 10, 10, 10}, {100, 300, 1000, 5000}, {1, 2, 2, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}, 0};
    return p;
}

TEST(EqDesign, MatchesTheWorkedExamples)
{
    EqSectionCoeffs s = {};
    // The arguments are the frequency as a fraction of the sample rate, the width in octaves and
    // the gain in dB.
    corv::EqDesignBand(s, 1000.0 / 44100, 1.0, 6.0);
    EXPECT_NEAR(1.8846998, s.c1, 1e-7);
    EXPECT_NEAR(-0.9040085, s.c2, 1e-7);
    EXPECT_NEAR(0.0484176, s.k, 1e-7);

    corv::EqDesignBand(s, 60.0 / 44100, 0.3, -15.0);  // minus infinity
    EXPECT_NEAR(1.9981477, s.c1, 1e-7);
    EXPECT_NEAR(-0.9982208, s.c2, 1e-7);
    EXPECT_NEAR(-0.00089081, s.k, 1e-8);

    corv::EqDesignLowShelf(s, 100.0 / 44100, 6.0, 1);
    double t = std::tan(kPi * 100 / 44100);
    double c = (1 - t) / (1 + t);
    EXPECT_NEAR(c, s.c1, 1e-15);
    EXPECT_NEAR((std::pow(10.0, 0.3) - 1) * (1 - c) / 2, s.k, 1e-15);
    // Ties the two coefficients together: at zero frequency the section's gain 1 + 2k / (1 - c1)
    // has to give back 10^(6/20) = 1.995.
    EXPECT_NEAR(std::pow(10.0, 0.3), 1 + 2 * s.k / (1 - s.c1), 1e-12);
}

TEST(EqDesign, StackedShelvesAtHalfTheRateUseTheLastRow)
{
    // 4 kHz at 8 kHz: 8f = 4, the table's last row (factor 1).
    for (int stages = 2; stages <= 4; ++stages) {
        EqSectionCoeffs s = {};
        corv::EqDesignLowShelf(s, 0.5, 3.0, stages);
        // At half the sample rate the tangent in the shelf formula sits at its pole, so the
        // results are checked for being finite.
        EXPECT_TRUE(std::isfinite(s.c1) && std::isfinite(s.k)) << stages;
        EXPECT_EQ(stages, s.nStacked);
        corv::EqDesignHighShelf(s, 0.5, 3.0, stages);
        EXPECT_TRUE(std::isfinite(s.c1) && std::isfinite(s.k)) << stages;
    }
}

TEST(EqDesign, BandEdgeIsLimitedAndListsHoldTheActiveBands)
{
    // Float samples, two channels: 8 bytes per frame, 44100 x 8 bytes per second.
    WAVEFORMATEX wfx = {3, 2, 44100, 44100 * 8, 8, 32, 0};
    corv::EqSections sections;
    ASSERT_EQ(S_OK, sections.prepare(wfx));
    EqParams p = allOff();
    p.enabled[1] = p.enabled[2] = p.enabled[3] = 1;
    p.gain[0] = 60;  // disabled: no section
    p.gain[1] = 30;
    p.gain[2] = -40;
    p.gain[3] = 20;
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    for (int c = 0; c < 2; ++c) {
        const corv::EqChannelSections& ch = sections.channel(c);
        // The list is packed: band 1 moves into entry 0 and band 3 into entry 2, and the entry
        // after the last active band is 0. The types checked below follow the same order.
        EXPECT_EQ(1, ch.active[0]);
        EXPECT_EQ(1, ch.active[1]);
        EXPECT_EQ(1, ch.active[2]);
        EXPECT_EQ(0, ch.active[3]);
        EXPECT_EQ(2, ch.type[0]);
        EXPECT_EQ(3, ch.type[2]);
    }
    // A band whose upper edge would pass 0.49 is designed with it there.
    EqSectionCoeffs edge = {}, limited = {};
    // The centre is 0.4535 and the edges lie one octave either way, at 0.227 and 0.907; the upper
    // one is beyond 0.49.
    corv::EqDesignBand(edge, 20000.0 / 44100, 2.0, 6.0);
    double fl = 20000.0 / 44100 / 2;
    // Keeps the lower edge and puts the upper one at 0.49: the centre becomes sqrt(0.2268 x 0.49)
    // = 0.333 and the width 2 x log2(0.49 / 0.333) = 1.11 octaves.
    corv::EqDesignBand(limited, std::sqrt(fl * 0.49), 2 * std::log2(0.49 / std::sqrt(fl * 0.49)), 6.0);
    EXPECT_NEAR(limited.c1, edge.c1, 1e-9);
    EXPECT_NEAR(limited.c2, edge.c2, 1e-9);
    // Shelves split their gain over the stages: 6 dB over 2 stages is 3.75 each.
    p = allOff();
    p.enabled[0] = 1;
    p.gain[0] = 60;
    p.stages[0] = 2;
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    // The long constant is 0.8 as a float widened to double; a plain 0.8 would miss the 1e-12
    // tolerance.
    EXPECT_NEAR(6.0 / (2 * 0.800000011920929), sections.band(0).gainDb, 1e-12);
    p.gain[0] = -150;
    p.stages[0] = 4;
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    // -150 stands for minus infinity and is not split: four stages would otherwise give -15 / 3.2
    // = -4.69.
    EXPECT_EQ(-15.0, sections.band(0).gainDb);
}

TEST(EqDesign, IntegerFormatsAreLimitedBetweenSections)
{
    WAVEFORMATEX wfx = {1, 1, 44100, 88200, 2, 16, 0};
    corv::EqSections sections;
    ASSERT_EQ(S_OK, sections.prepare(wfx));
    EqParams p = allOff();
    p.enabled[0] = 1;
    p.gain[0] = 150;  // +15 dB low shelf
    p.frequency[0] = 20000;
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    // The signs alternate so that both limits are reached. A gain of up to 15 dB, a factor of
    // 5.62, takes 30000 out of the 16-bit range, where a plain cast would not hold the value.
    std::vector<INT16> s(64, 30000);
    for (size_t i = 0; i < s.size(); i += 2)
        s[i] = -30000;
    sections.process(corv::SampleKind::Pcm16, reinterpret_cast<BYTE*>(s.data()), LONG(s.size()), 1);
    bool sawMax = false, sawMin = false;
    for (INT16 v : s) {
        sawMax |= v == 32767;
        sawMin |= v == -32768;
    }
    EXPECT_TRUE(sawMax && sawMin);
    // 8 bits: limited to 0 and 255.
    WAVEFORMATEX w8 = {1, 1, 44100, 44100, 1, 8, 0};
    // A new format needs prepare again, and design after it, before process may run.
    ASSERT_EQ(S_OK, sections.prepare(w8));
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    // 8-bit samples are unsigned with their middle at 128, so 250 and 5 are the loud peaks of
    // either sign.
    std::vector<BYTE> b(64, 250);
    for (size_t i = 0; i < b.size(); i += 2)
        b[i] = 5;
    sections.process(corv::SampleKind::Pcm8, b.data(), LONG(b.size()), 1);
    EXPECT_NE(b.end(), std::find(b.begin(), b.end(), BYTE(255)));
    EXPECT_NE(b.end(), std::find(b.begin(), b.end(), BYTE(0)));
}

TEST(EqDesign, NeverProcessesMoreChannelsThanPrepared)
{
    WAVEFORMATEX wfx = {3, 1, 44100, 44100 * 4, 4, 32, 0};
    corv::EqSections sections;
    ASSERT_EQ(S_OK, sections.prepare(wfx));
    EqParams p = allOff();
    p.enabled[1] = 1;
    p.gain[1] = 60;
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    std::vector<float> s(2 * 100, 0.5f);
    // Claims two channels although only one was prepared. The samples are interleaved, so the odd
    // indexes belong to the channel that must stay untouched.
    sections.process(corv::SampleKind::Float32, reinterpret_cast<BYTE*>(s.data()), 100, 2);
    for (size_t i = 1; i < s.size(); i += 2)
        ASSERT_EQ(0.5f, s[i]);  // channel 1 has no tables and is left as it is
    WAVEFORMATEX bad = {2, 1, 44100, 44100, 1, 4, 0};
    // 4-bit samples are refused. The object was prepared before, and a failed prepare must leave
    // it unprepared instead of keeping the old state.
    EXPECT_EQ(E_OUTOFMEMORY, sections.prepare(bad));
    EXPECT_FALSE(sections.prepared());
}

class EqFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvEq, IID_IYqEqParams, params.outVoid()));
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
    }
    // Destroyed after the two references below, so the filter is released while COM is still open.
    ComScope com;
    Ref<IYqEqParams> params;
    Ref<IYqFloatProcess> process;
};

TEST_F(EqFilter, NewFilterHoldsTheDefaultRowAndSettersClamp)
{
    EqParams p;
    ASSERT_EQ(S_OK, params->GetParams(&p));
    EqParams want = {{0, 0, 0, 0}, {10, 10, 10, 10}, {100, 300, 1000, 5000}, {1, 2, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, 0};
    // Compares the record as raw bytes, so each field counts, including the last one.
    EXPECT_EQ(0, memcmp(&want, &p, sizeof p));
    params->SetGain0(-1000);
    params->SetFrequency2(5);
    // Unlike the other setters here, a value below the range does not end at the low end: -1 is
    // stored as 4.
    params->SetCurrentBand(-1);
    params->SetStages3(9);
    params->SetType1(0);
    INT32 v;
    params->GetGain0(&v);
    EXPECT_EQ(-150, v);
    params->GetFrequency2(&v);
    EXPECT_EQ(20, v);
    params->GetCurrentBand(&v);
    EXPECT_EQ(4, v);
    params->GetStagesAt(&v, 3);
    EXPECT_EQ(4, v);
    params->GetTypeAt(&v, 1);
    EXPECT_EQ(1, v);
    // Band indexes run from 0 to 3. The indexed getters refuse others and do not clamp them.
    EXPECT_EQ(E_INVALIDARG, params->GetGainAt(&v, 4));
    EXPECT_EQ(E_INVALIDARG, params->GetEnabledAt(&v, -1));
    // The hum preset stores minus infinity in all four bands.
    Ref<IYqPresetList> presets;
    ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqPresetList, presets.outVoid()));
    ASSERT_EQ(S_OK, presets->ApplyPreset(3));
    ASSERT_EQ(S_OK, params->GetParams(&p));
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(-150, p.gain[b]);
        EXPECT_EQ(3, p.width[b]);
        EXPECT_EQ(2, p.bandType[b]);
    }
    // SetParams with the same bytes marks a change; a same-value setter does not.
    process->UpdateParams(0, 0);
    params->SetGain0(p.gain[0]);
    EXPECT_EQ(S_FALSE, process->IsUnchanged());
    params->SetParams(&p);
    EXPECT_EQ(S_OK, process->IsUnchanged());
}

TEST_F(EqFilter, AllGainsZeroLeaveTheBufferUntouched)
{
    std::vector<float> in(2 * 3000);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(i * 0.37) * 0.8);
    // The four bands of a new filter are enabled, so it is the zero gain alone that must keep the
    // samples bit-identical.
    std::vector<float> out = runFloat(process.get(), 2, 44100, in);
    EXPECT_EQ(0, memcmp(in.data(), out.data(), in.size() * sizeof(float)));
}

// Tail mode stops only once every state has settled within 1e-5, whatever
// its sign.
TEST_F(EqFilter, TailModeRunsUntilTheStatesSettle)
{
    EqParams p = allOff();
    p.enabled[0] = 1;
    p.gain[0] = 150;
    p.frequency[0] = 30;
    ASSERT_EQ(S_OK, params->SetParams(&p));
    ASSERT_EQ(S_OK, process->SetFormat(1, 44100));
    // With a negative state, a settling test that compared without taking the absolute value would
    // end the tail at once.
    std::vector<float> block(512, -1.0f);  // drives the state far negative
    LONG frames = 512;
    ASSERT_EQ(S_OK, process->Process(block.data(), &frames, 0));
    std::vector<float> silence(512, 0.0f);
    // Process writes the count back, so it is set again before each call.
    frames = 512;
    EXPECT_EQ(S_OK, process->Process(silence.data(), &frames, 1));
    EXPECT_EQ(512, frames);
    EXPECT_GT(std::fabs(silence.back()), 1e-4);  // the ringing tail is produced
    int blocks = 0;
    HRESULT hr = S_OK;
    // The bound of 2000 blocks, about 23 seconds of audio, turns a tail that does not end into a
    // failure instead of a hang.
    while (hr == S_OK && blocks < 2000) {
        std::fill(silence.begin(), silence.end(), 0.0f);
        frames = 512;
        hr = process->Process(silence.data(), &frames, 1);
        ++blocks;
    }
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_EQ(0, frames);
    EXPECT_LT(blocks, 2000);
}

}  // namespace

namespace {

// The consistency check of the stacked shelves reports through the
// library's debug trace, to the debugger output.
LONG CALLBACK catchDebugString(EXCEPTION_POINTERS* info);
// Global because a vectored handler is a plain function that gets no pointer of the caller's own.
std::string g_trace;

// OutputDebugStringA raises an exception that carries the text. This handler collects the text and
// resumes, so the exception goes no further; other exceptions are passed on.
LONG CALLBACK catchDebugString(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C)
        return EXCEPTION_CONTINUE_SEARCH;
    // The second parameter of this exception is the address of the zero-terminated text, the first
    // its length.
    g_trace.append(reinterpret_cast<const char*>(info->ExceptionRecord->ExceptionInformation[1]));
    return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(EqDesign, BadStackCountIsReportedThroughTheTrace)
{
    WAVEFORMATEX wfx = {3, 1, 44100, 44100 * 4, 4, 32, 0};
    corv::EqSections sections;
    ASSERT_EQ(S_OK, sections.prepare(wfx));
    EqParams p = allOff();
    p.enabled[0] = 1;
    p.gain[0] = 30;
    p.stages[0] = 9;  // the design takes what it is given; the filter clamps first
    ASSERT_EQ(S_OK, sections.design(p, 44100));
    // The argument 1 puts the handler ahead of those already registered. It is in place only
    // around process, so exceptions raised elsewhere in the test program do not reach it.
    PVOID handler = AddVectoredExceptionHandler(1, catchDebugString);
    std::vector<float> s(64, 0.25f);
    sections.process(corv::SampleKind::Float32, reinterpret_cast<BYTE*>(s.data()), 64, 1);
    RemoveVectoredExceptionHandler(handler);
    // The text is matched literally, including the number in brackets, so a change to the
    // library's trace message has to be made here too.
    EXPECT_NE(std::string::npos, g_trace.find("yqteq(421):")) << g_trace;
    EXPECT_NE(std::string::npos, g_trace.find("assert failed: pCoeffs->nStacked > 1")) << g_trace;
    // The report does not stop the processing: the samples must still come out finite with a stack
    // count of 9.
    for (float v : s)
        EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
