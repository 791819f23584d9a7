// Windows half of the mix interop test: mixes random and edge-case samples
// of every pair of mixable types with several gain pairs, and ramps under
// envelopes, writing inputs and results into TALUN_OUT for the numpy check.
#include <gtest/gtest.h>
#include <stdio.h>
#include <math.h>
#include <string>
#include "test_paths.h"
#include "mixtestsamples.h"

namespace {

const int kFrames = 160; // stereo frames per buffer

// Gain pairs (left, right); the script holds the same list.
const double kGainPairs[][2] = {
    { 1.0, 1.0 }, { 0.5, -1.0 }, { 0.0, 1e10 }, { -1e10, 0.999 }, { 1.0, 3.7e-5 }, { -0.0, 1.0 },
};

void writeFile(const std::string& path, const void* data, size_t bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(fwrite(data, 1, bytes, f), bytes);
    fclose(f);
}

uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Samples of the type: the range ends and zero first, then random values
// over the whole range (24-in-32 words also beyond 24 bits, floats up to 2.0
// in size and a few infinities and NaNs).
std::vector<uint8_t> randomSamples(int type, size_t n, uint32_t seed)
{
    std::vector<uint8_t> b(n * bytesOfType(type));
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = nextRandom(s), r2 = nextRandom(s);
        const uint32_t word = (r << 8) ^ r2;
        double v;
        switch (type) {
        case YQST_U8: v = i < 3 ? (double)(i * 127) : (double)(word & 0xFF); break;
        case YQST_S8: v = (int8_t)(i < 3 ? (i == 0 ? 0x80 : i == 1 ? 0x7F : 0) : word); break;
        case YQST_S16: v = (int16_t)(i < 3 ? (i == 0 ? 0x8000 : i == 1 ? 0x7FFF : 0) : word); break;
        case YQST_S24: v = ((int32_t)(word << 8)) >> 8; break;
        case YQST_S24IN32: v = i % 5 == 4 ? (double)(int32_t)word : ((int32_t)(word << 8)) >> 8; break;
        case YQST_S32: v = (int32_t)(i < 3 ? (i == 0 ? 0x80000000u : i == 1 ? 0x7FFFFFFFu : 0) : word); break;
        default:
            v = ((double)(word & 0xFFFFFF) / 8388608.0 - 1.0) * 2.0;
            if (i == 0) v = 1.0;
            if (i == 1) v = -1.0;
            if (i == 7) v = INFINITY;
            if (i == 11) v = -INFINITY;
            if (i == 13) v = NAN;
            break;
        }
        setSampleAt(type, b.data(), i, v);
    }
    return b;
}

TEST(DISABLED_AudioMixNumpy, WriteMixes)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty()) << "TALUN_OUT is not set";
    const size_t n = kFrames * 2;
    for (int st : kMixTypes)
        writeFile(dir + "\\src_" + std::to_string(st) + ".raw", randomSamples(st, n, 17 + st).data(),
                  n * bytesOfType(st));
    for (int dt : kMixTypes) {
        const auto initial = randomSamples(dt, n, 1001 + dt);
        writeFile(dir + "\\dst_" + std::to_string(dt) + ".raw", initial.data(), initial.size());
        for (int st : kMixTypes) {
            const auto src = randomSamples(st, n, 17 + st);
            WAVEFORMATEX df = wfxOfType(dt, 2), sf = wfxOfType(st, 2);
            for (size_t k = 0; k < sizeof kGainPairs / sizeof kGainPairs[0]; ++k) {
                auto out = initial;
                ASSERT_EQ(YqAudio_Mix(&df, out.data(), &sf, src.data(), kFrames, kGainPairs[k]), S_OK);
                writeFile(dir + "\\mix_" + std::to_string(dt) + "_" + std::to_string(st) + "_" +
                              std::to_string(k) + ".raw", out.data(), out.size());
            }
        }
    }
}

// Ramps: envelope at 1000 Hz, attack 60 frames from 0.125, sustain 0.75 for
// 20 frames, release 50 frames to 0.25, gain 2.0, position 5; mixed into
// zeros in three buffers of 40, 70 and 50 frames.
TEST(DISABLED_AudioMixNumpy, WriteRamps)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty()) << "TALUN_OUT is not set";
    const int frames = 160, cuts[] = { 0, 40, 110, 160 };
    for (int dt : { YQST_F32, YQST_F64 })
        for (int st : kMixTypes)
            for (int code : { 1, 2, -2 })
                for (int channels : { 1, 2, 5 }) {
                    WAVEFORMATEX df = wfxOfType(dt, channels, 1000), sf = wfxOfType(st, channels, 1000);
                    tYQASR a = {};
                    a.flSustain = 0.75f;
                    a.ntAttack = 60 * 10000;
                    a.ntRelease = 50 * 10000;
                    a.nAttackCurve = code;
                    a.flAttackStart = 0.125f;
                    a.nReleaseCurve = -code;
                    a.flReleaseEnd = 0.25f;
                    tYQASRCOOK r = {};
                    YqAudio_ASRCook(&sf, &a, &r, 5, 130 * 10000, 2.0);
                    const auto src = randomSamples(st, (size_t)frames * channels, 17 + st);
                    auto out = samplesOf(dt, (size_t)frames * channels, 0.0);
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(YqAudio_MixEx(&df, out.data() + cuts[k] * df.nBlockAlign, &sf,
                                                src.data() + cuts[k] * sf.nBlockAlign,
                                                cuts[k + 1] - cuts[k], &r), S_OK);
                    const std::string tag = std::to_string(dt) + "_" + std::to_string(st) + "_" +
                                            std::to_string(code) + "_" + std::to_string(channels);
                    writeFile(dir + "\\rsrc_" + tag + ".raw", src.data(), src.size());
                    writeFile(dir + "\\ramp_" + tag + ".raw", out.data(), out.size());
                }
}

} // namespace
