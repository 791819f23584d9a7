// Nearest-frame conversion (a kernel-internal block, built into the test
// program from its source).
#include <gtest/gtest.h>
#include <vector>
#include "../../kernel/audio/nearestframe.cpp"
#include "test_waveformat.h"

TEST(KernelNearestFrame, RepeatsAndDropsWholeFrames)
{
    std::vector<short> src = {0, 0, 1, 10, 2, 20, 3, 30, 4, 40, 5, 50};  // frames k: (k, 10k)
    for (long a : {1L, 2L, 3L, 5L, 6L, 7L, 12L, 13L}) {
        std::vector<short> dst(2 * a, -1);
        ASSERT_TRUE(NearestFrameConvert(YQST_PCM16, 2, dst.data(), a, src.data(), 6));
        long prev = -1;
        for (long k = 0; k < a; ++k) {
            long f = dst[2 * k];
            EXPECT_EQ(dst[2 * k + 1], 10 * f);  // frames stay whole
            EXPECT_GE(f, prev);                 // in order
            // Within a frame of the proportional position.
            double want = (k + 0.5) * 6.0 / a - 0.5;
            EXPECT_LE(std::abs(f - want), 1.0) << a << " " << k;
            prev = f;
        }
        if (a >= 6) {
            // Upsampling uses every source frame.
            std::vector<bool> seen(6);
            for (long k = 0; k < a; ++k)
                seen[dst[2 * k]] = true;
            for (bool s : seen)
                EXPECT_TRUE(s) << a;
        }
    }
    std::vector<short> same(12);
    ASSERT_TRUE(NearestFrameConvert(YQST_PCM16, 2, same.data(), 6, src.data(), 6));
    EXPECT_EQ(same, src);
    WAVEFORMATEX be = testWaveFormat(0xFE02, 2, 16);
    EXPECT_FALSE(NearestFrameConvert(&be, same.data(), 3, src.data(), 6));
    WAVEFORMATEX s8 = testWaveFormat(0xFE01, 1, 8);
    signed char b8[4] = {-3, 5, -7, 9}, o8[2];
    EXPECT_TRUE(NearestFrameConvert(&s8, o8, 2, b8, 4));
}
