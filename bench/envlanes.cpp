// envlanes.cpp - drawing the envelope lanes of 32 tracks over a 1920 x 1080
// data area, each a volume envelope, beside a budget: at the zoom that shows
// the whole hour and at one minute in its middle, for envelopes of 100,
// 1000 and 10000 points, with the full repaint of the same area as the
// peer measured in the same run.
// Run by hand: wine bin/envlanes.exe
#include <algorithm>
#include <vector>
#include "benchsupport.h"
#include "talun/envelope.h"
#include "talun/envlane.h"

namespace {

const NANOTIME kSecond = 10000000;
const NANOTIME kHour = 3600 * kSecond;
const int kTracks = 32, kWidth = 1920, kHeight = 1080;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 32 sets of one envelope with n points along the hour, alternating curves.
std::vector<tENVELOPESET> makeSets(LONG n)
{
    std::vector<tENVELOPESET> sets(kTracks);
    for (int t = 0; t < kTracks; ++t) {
        std::vector<tENVPOINT> p((size_t)n);
        for (LONG i = 0; i < n; ++i) {
            static const LONG curves[] = {1, 2, -2};
            p[(size_t)i] = tENVPOINT{kHour / n * i, (float)(1.0 + 0.9 * ((i * 7 + t) % 11 - 5) / 5.0), curves[i % 3]};
        }
        EnvelopeSet_AddEnvelope(&sets[(size_t)t], nullptr, 0, kHour, 0.0f, 2.0f, 1.0f, 0, n, p.data());
    }
    return sets;
}

double drawMs(std::vector<tENVELOPESET>& sets, HDC dc, NANOTIME start, NANOTIME span)
{
    std::vector<double> times;
    const RECT all{0, 0, kWidth, kHeight};
    for (int run = 0; run < 31; ++run) {
        const double t0 = benchSeconds();
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        for (int t = 0; t < kTracks; ++t) {
            const RECT lane{0, t * kHeight / kTracks, kWidth, (t + 1) * kHeight / kTracks - 1};
            EnvelopeSet_Draw(&sets[(size_t)t], dc, nullptr, &lane, start, span, &all);
        }
        GdiFlush();
        times.push_back((benchSeconds() - t0) * 1000);
    }
    return median(times);
}

double fillMs(HDC dc)
{
    std::vector<double> times;
    const RECT all{0, 0, kWidth, kHeight};
    for (int run = 0; run < 31; ++run) {
        const double t0 = benchSeconds();
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        GdiFlush();
        times.push_back((benchSeconds() - t0) * 1000);
    }
    return median(times);
}

}  // namespace

int main()
{
    EnvLane_CreateHandleSprite();
    // A picture of the screen's format, as the views paint through.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const double fill = fillMs(dc);
    printf("envelope lanes of 32 tracks at 1920 x 1080 (median of 31), budget 16 ms a repaint\n");
    printf("  peer: filling the area   %7.3f ms\n", fill);
    for (LONG n : {100, 1000, 10000}) {
        std::vector<tENVELOPESET> sets = makeSets(n);
        const double whole = drawMs(sets, dc, 0, kHour);
        const double minute = drawMs(sets, dc, kHour / 2, 60 * kSecond);
        printf("  %5ld points, whole hour %7.3f ms  %s   one minute %7.3f ms  %s\n", (long)n, whole,
               whole <= 16 ? "ok" : "OVER", minute, minute <= 16 ? "ok" : "OVER");
        for (tENVELOPESET& s : sets)
            EnvelopeSet_DestroyAll(&s);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EnvLane_FreeHandleSprite();
    return 0;
}
