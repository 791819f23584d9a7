// bileveldither.cpp - black and white by error diffusion (weights 7, 3, 5
// and the remainder, sixteenths) of raw 4-byte pixels.
#include <memory>
#include <new>
#include "talunk/rawops.h"
#include "rawwalk.h"

using namespace talunk::image;

// Keeps two rows of grey levels with their accumulated errors and turns each pixel black or white,
// passing the difference on. Errors go to x - 1, x + 1 and the row below, so the outer columns and
// the last row are left unwritten.
YQEXPORT HRESULT YQAPI YqDibBiLevelDither(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                          const RECT* sb, LONG ss, const RECT* sr, int size)
{
    const int px = rawPixelBytes(size);
    RawPair p;
    HRESULT hr = prepareRawPair(p, d, db, ds, dr, s, sb, ss, sr, px);
    if (FAILED(hr) || p.empty())
        return hr;
    const LONG w = p.w, h = p.h;
    std::unique_ptr<int[]> a(new (std::nothrow) int[(size_t)w]), b(new (std::nothrow) int[(size_t)w]);
    if (!a || !b)
        return E_OUTOFMEMORY;
    if (px != 4)
        return S_OK;
    auto load = [&](int* g, LONG y) {
        const BYTE* q = p.s + (LONG_PTR)y * ss;
        for (LONG x = 0; x < w; ++x, q += 4)
            g[x] = (q[2] + q[1] + q[0]) / 3;
    };
    int* cur = a.get();
    int* next = b.get();
    load(cur, 0);
    for (LONG y = 0; y + 1 < h; ++y) {
        // Loading overwrites the row, so it must come before this row's errors are added to it.
        load(next, y + 1);
        DWORD* out = (DWORD*)(p.d + (LONG_PTR)y * ds);
        for (LONG x = 1; x + 1 < w; ++x) {
            int n = cur[x];
            if (n > 126) {
                out[x] = 0xFFFFFFFF;
                n -= 255;
            } else {
                out[x] = 0;
            }
            // The last share takes the rounding: for 100, black, the shares are 43, 18, 31 and 8,
            // so no error is lost.
            const int e7 = n * 7 / 16, e3 = n * 3 / 16, e5 = n * 5 / 16;
            cur[x + 1] += e7;
            next[x - 1] += e3;
            next[x] += e5;
            next[x + 1] += n - e7 - e3 - e5;
        }
        // The row with the errors becomes the current one, and the old one is reused.
        int* t = cur;
        cur = next;
        next = t;
    }
    return S_OK;
}
