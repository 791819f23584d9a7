// peakscansse2_test.cpp - the SSE2 and AVX2 scans of 16-bit frames that the peak
// builder runs against the plain loop: mono, stereo and four channels,
// counts below, at and above a register's worth, unaligned data, extremes
// at every position and running values carried in from earlier frames.
#include <gtest/gtest.h>
#include <stdint.h>
#include <random>
#include <vector>
#include "../../kernel/audio/peakkernel.h"

#ifdef __SSE2__

namespace {

using namespace talunk::audio;
using namespace talunk::audio::peaks;

using ScanS16 = void (*)(const uint8_t*, int, int32_t*, int32_t*);

template <int C>
void expectSameExtremes(std::mt19937& rng, ScanS16 fast)
{
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 256, 257, 1000})
        for (int offset = 0; offset < 2; ++offset)
            for (int start = 0; start < 3; ++start) {
                std::vector<int16_t> buf((size_t)n * C + 1);
                for (auto& v : buf) {
                    const unsigned k = rng() % 8;
                    v = k == 0 ? (int16_t)32767 : k == 1 ? (int16_t)-32768 : (int16_t)((int)(rng() % 2001) - 1000);
                }
                // Running extremes as the scan starts: the initial values,
                // values from earlier frames, or values beyond the data's.
                int32_t mn0[C], mx0[C];
                for (int c = 0; c < C; ++c) {
                    mn0[c] = start == 0 ? 32767 : start == 1 ? -500 + c : -32768;
                    mx0[c] = start == 0 ? -32768 : start == 1 ? 400 - c : 32767;
                }
                int32_t amn[C], amx[C], bmn[C], bmx[C];
                for (int c = 0; c < C; ++c) {
                    amn[c] = bmn[c] = mn0[c];
                    amx[c] = bmx[c] = mx0[c];
                }
                const uint8_t* p = (const uint8_t*)(buf.data() + offset);
                scanFrames<SampleS16, C>(p, n, C, amn, amx);
                fast(p, n, bmn, bmx);
                for (int c = 0; c < C; ++c) {
                    ASSERT_EQ(amn[c], bmn[c]) << C << " channels, " << n << " frames, channel " << c;
                    ASSERT_EQ(amx[c], bmx[c]) << C << " channels, " << n << " frames, channel " << c;
                }
            }
}

} // namespace

TEST(PeakScanSse2, SixteenBitExtremesMatchThePlainLoop)
{
    std::mt19937 rng(99);
    expectSameExtremes<1>(rng, scanFramesS16Sse2<1>);
    expectSameExtremes<2>(rng, scanFramesS16Sse2<2>);
    expectSameExtremes<4>(rng, scanFramesS16Sse2<4>);
}

TEST(PeakScanSse2, SixteenBitWideRegistersMatchThePlainLoop)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(98);
    expectSameExtremes<1>(rng, scanFramesS16Avx2<1>);
    expectSameExtremes<2>(rng, scanFramesS16Avx2<2>);
    expectSameExtremes<4>(rng, scanFramesS16Avx2<4>);
}

#endif
