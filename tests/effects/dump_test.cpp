// dump_test.cpp - the Windows halves of the effects' interop scripts: they
// run filters through the float interface and write what came out, or
// load streams the scripts wrote, into the scripts' scratch folder.
#include <cmath>
#include <cstring>

#include "effectsfixture.h"

using namespace effects_test;

namespace {

// Produces and consumes binary files through real filters: impulse responses, requantised signals
// and saved parameter streams. Each test creates its own filters, sets them up, and moves samples
// or stream bytes through the helpers writeFile and readFile, which place names in one folder. The
// DISABLED_ prefix keeps googletest from running these tests unless disabled tests are asked for.
// LoadStreams also needs its input files to be there already.
EqParams oneBand(INT32 type, INT32 gain, INT32 width, INT32 frequency)
{
    EqParams p = {{gain, 0, 0, 0}, {width, 10, 10, 10}, {frequency, 300, 1000, 5000}, {type, 2, 2, 3},
                  {1, 1, 1, 1}, {1, 0, 0, 0}, 0};
    return p;
}

// The output for a single 1.0 followed by zeros is the filter's impulse response. The filter has
// to be fresh, since leftover state would add to it.
std::vector<float> impulse(IYqFloatProcess* p, long frames)
{
    std::vector<float> s(frames, 0.0f);
    s[0] = 1.0f;
    return runFloat(p, 1, 44100, s, 512);
}

TEST(DISABLED_EffectsDump, EqImpulseResponses)
{
    ComScope com;
    struct Case {
        const char* file;
        EqParams params;
    } cases[] = {
        {"eq_lowshelf.f32", oneBand(1, 60, 10, 100)},
        {"eq_band.f32", oneBand(2, 60, 10, 1000)},
        {"eq_highshelf.f32", oneBand(3, -60, 10, 8000)},
        {"eq_notch.f32", oneBand(2, -150, 3, 60)},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so neither settings nor ringing pass from one response to
        // the next.
        Ref<IYqEqParams> params;
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvEq, IID_IYqEqParams, params.outVoid()));
        ASSERT_EQ(S_OK, params->SetParams(&c.params));
        Ref<IYqFloatProcess> process;
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
        // 131072 frames are about 3 seconds at 44100, which leaves the low, narrow filters time to
        // decay.
        std::vector<float> ir = impulse(process.get(), 1 << 17);
        ASSERT_TRUE(writeFile(c.file, ir.data(), ir.size() * 4));
    }
}

TEST(DISABLED_EffectsDump, DitherSixteenToEightAndShapedError)
{
    ComScope com;
    std::vector<float> in;
    // Covers each of the 65536 16-bit values once. Division by 32768 is exact in a float, so the
    // input carries no rounding of its own.
    for (int v = -32768; v < 32768; ++v)
        in.push_back(float(v / 32768.0));
    {
        Ref<IYqDitherParams> params;
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvDither, IID_IYqDitherParams, params.outVoid()));
        // Depth index 0 is 8 bits; dither and noise shaping are off, so the result is plain
        // rounding.
        DitherParams p = {0, 0, 0};
        ASSERT_EQ(S_OK, params->SetParams(&p));
        Ref<IYqFloatProcess> process;
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
        std::vector<float> out = runFloat(process.get(), 1, 44100, in);
        ASSERT_TRUE(writeFile("dither_in.f32", in.data(), in.size() * 4));
        ASSERT_TRUE(writeFile("dither_8bit.f32", out.data(), out.size() * 4));
    }
    // A quiet tone requantised to 8 bits with dither, plain and shaped.
    std::vector<float> tone(1 << 18);
    // The amplitude 0.2 is 25.6 steps at 8 bits, so the rounding error is a sizeable part of the
    // signal.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.2 * std::sin(2 * 3.14159265358979 * 440 * double(i) / 44100));
    // The input is written too, so that the error can be taken as output minus tone.
    ASSERT_TRUE(writeFile("tone.f32", tone.data(), tone.size() * 4));
    for (INT32 shape : {0, 1, 2}) {
        Ref<IYqDitherParams> params;
        ASSERT_EQ(S_OK, createEffect(CLSID_CorvDither, IID_IYqDitherParams, params.outVoid()));
        // Only the shaping differs between the three runs; depth and dither level stay the same.
        DitherParams p = {0, 1, shape};
        ASSERT_EQ(S_OK, params->SetParams(&p));
        Ref<IYqFloatProcess> process;
        ASSERT_EQ(S_OK, params->QueryInterface(IID_IYqFloatProcess, process.outVoid()));
        std::vector<float> out = runFloat(process.get(), 1, 44100, tone);
        std::string name = "dither_shape" + std::to_string(shape) + ".f32";
        ASSERT_TRUE(writeFile(name.c_str(), out.data(), out.size() * 4));
    }
}

// Saves each filter after a preset (or record) the script knows.
TEST(DISABLED_EffectsDump, SaveStreams)
{
    ComScope com;
    for (const FilterCase& c : filterCases()) {
        Ref<IPersistStream> persist;
        ASSERT_EQ(S_OK, createEffect(c.clsid, IID_IPersistStream, persist.outVoid()));
        if (IsEqualCLSID(c.clsid, CLSID_CorvDither)) {
            Ref<IYqDitherParams> dp;
            ASSERT_EQ(S_OK, persist->QueryInterface(IID_IYqDitherParams, dp.outVoid()));
            // Entry 4 of the depth table is 20 bits. All three values lie inside their limits, so
            // the saved stream holds them unclamped.
            DitherParams p = {4, 2, 1};
            ASSERT_EQ(S_OK, dp->SetParams(&p));
        } else {
            Ref<IYqPresetList> pl;
            ASSERT_EQ(S_OK, persist->QueryInterface(IID_IYqPresetList, pl.outVoid()));
            // EQ "60 Hz hum notch...", gate "Strong beats only", compressor "Soft Limiter".
            LONG preset = IsEqualCLSID(c.clsid, CLSID_CorvEq) ? 3 : IsEqualCLSID(c.clsid, CLSID_CorvNoiseGate) ? 2 : 1;
            ASSERT_EQ(S_OK, pl->ApplyPreset(preset));
        }
        Ref<IStream> s = streamOf({});
        ASSERT_EQ(S_OK, persist->Save(s.get(), TRUE));
        std::vector<BYTE> bytes = bytesOf(s.get());
        ASSERT_TRUE(writeFile((std::string(c.name) + ".stream").c_str(), bytes.data(), bytes.size()));
    }
}

// Loads the streams the script wrote and saves them again.
TEST(DISABLED_EffectsDump, LoadStreams)
{
    ComScope com;
    for (const FilterCase& c : filterCases()) {
        std::vector<BYTE> in = readFile((std::string(c.name) + ".in").c_str());
        // readFile gives an empty result for a missing file as well, so this stops the test before
        // it loads nothing.
        ASSERT_FALSE(in.empty()) << c.name;
        Ref<IPersistStream> persist;
        ASSERT_EQ(S_OK, createEffect(c.clsid, IID_IPersistStream, persist.outVoid()));
        Ref<IStream> s = streamOf(in);
        ASSERT_EQ(S_OK, persist->Load(s.get())) << c.name;
        // Saving goes to a second, empty stream, so the .out file holds only what Save wrote and
        // no bytes left from the input.
        Ref<IStream> again = streamOf({});
        ASSERT_EQ(S_OK, persist->Save(again.get(), TRUE));
        std::vector<BYTE> bytes = bytesOf(again.get());
        ASSERT_TRUE(writeFile((std::string(c.name) + ".out").c_str(), bytes.data(), bytes.size()));
    }
}

}  // namespace
