// Windows half of the scaling interop test (tests/kernel/interop/scaling_test.py):
// scales a picture read from src.raw and writes the results.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "interopfiles.h"
#include "talunk.h"
#include "test_paths.h"


// src.raw: 4-byte pixels, 40 x 30, rows top first.
TEST(DISABLED_ScaleInterop, ScaleSource)
{
    const std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    const LONG W = 40, H = 30;
    std::vector<BYTE> src = interopRead(dir + "\\src.raw");
    ASSERT_EQ(src.size(), (size_t)W * H * 4);
    SIZE ss = {W, H};
    struct Job {
        const char* name;
        LONG w, h;
        bool cubic;
        int area;
    } jobs[] = {{"up2", 80, 60, false, 0}, {"down2", 20, 15, false, 1}, {"cubic2", 80, 60, true, 0}};
    for (const Job& j : jobs) {
        std::vector<BYTE> dst((size_t)j.w * j.h * 4, 0);
        SIZE ds = {j.w, j.h};
        if (j.cubic)
            YqDibScale_BiCubic(dst.data(), &ds, j.w * 4, nullptr, src.data(), &ss, W * 4, nullptr, 4, j.area);
        else
            YqDibScale_Bilinear(dst.data(), &ds, j.w * 4, nullptr, src.data(), &ss, W * 4, nullptr, 4, j.area);
        ASSERT_TRUE(interopWrite(dir + "\\" + j.name + ".raw", dst.data(), dst.size()));
    }
}
