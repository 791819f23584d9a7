// dib_fixture.h - a packed DIB for tests, zero-filled, freed on scope exit.
#pragma once
#include <gtest/gtest.h>
#include "talunk.h"

struct TestDib {
    BITMAPINFOHEADER* h = nullptr;
    TestDib(int type, LONG w, LONG hgt, const RGBQUAD* pal = nullptr, int n = 0)
    {
        EXPECT_EQ(YqDibAlloc(&h, type, w, hgt, pal, n, 1), S_OK);
    }
    ~TestDib() { YqDibFree(h, 0); }
    TestDib(const TestDib&) = delete;
    TestDib& operator=(const TestDib&) = delete;
    BYTE* bits() const { return (BYTE*)h + 40 + 4 * (h->biCompression == BI_BITFIELDS ? 3 : h->biClrUsed); }
    LONG pitch() const { return ((h->biBitCount * h->biWidth + 31) / 32) * 4; }
    // Image row y counted from the top.
    BYTE* row(LONG y) const { return bits() + (h->biHeight - 1 - y) * pitch(); }
    size_t size() const { return (size_t)pitch() * h->biHeight; }
};
