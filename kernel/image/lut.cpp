// lut.cpp - look-up tables from control points, per-channel tables on the
// packed RGB pixel types, the hue-keeping luminance table on 64-bit RGBA
// pixels and histogram equalisation.
#include <string.h>
#include "talunk/imagelut.h"
#include "regionwalk.h"

using namespace talunk::image;

// Builds the curve from straight segments that run from an implied start (0, 0) through the points
// to an implied end (1, 1). Entries are bytes up to 8 bits and words above, the layout that
// entry() reads back. The block is returned locked; its owner has to unlock and free the handle,
// which GlobalHandle finds from the pointer.
YQEXPORT void* YQAPI YqDibCreatePointLUT(int bits, int count, const YQLUTPOINT* points)
{
    if (bits < 1 || bits > 16 || count <= 0 || !points)
        return nullptr;
    const LONG n = 1L << bits;
    const size_t width = bits <= 8 ? 1 : 2;
    // Zero-filled, so that no entry is left undefined.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (size_t)n * width);
    if (!g)
        return nullptr;
    void* t = GlobalLock(g);
    if (!t) {
        GlobalFree(g);
        return nullptr;
    }
    // The negated test turns NaN, which fails every ordered comparison, into 0, so it cannot reach
    // the index arithmetic.
    auto clamp01 = [](double v) { return !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v; };
    double px = 0, py = 0;
    for (int i = 0; i <= count; ++i) {
        double x, y;
        if (i < count) {
            x = clamp01(points[i].x);
            y = clamp01(points[i].y);
        } else {
            // A last point at x = 1 has already closed the table. The exact comparison works
            // because clamp01 returns 1.0 itself for anything from 1 up.
            if (px == 1.0)
                break;
            x = y = 1.0;
        }
        // A point whose x does not pass the previous one draws nothing but still becomes the start
        // of the next segment. Two points with equal x thus make a jump, and a first point at x =
        // 0 replaces the start (0, 0).
        if (x > px) {
            // Each segment runs to where the next one starts, the last to the
            // end of the table, so that truncation leaves no entry out.
            const LONG s = (LONG)(n * px);
            const LONG e = x >= 1.0 ? n : (LONG)(n * x);
            // The half makes the truncating cast below round to nearest. With 8 bits and the
            // single point (0.5, 1), entries 0 to 127 get a step of 2 and hold 0, 2 and so on up
            // to 254; the closing segment then fills 128 to 255 with 255.
            double v = (n - 1) * py + 0.5;
            const double step = (y - py) / (x - px);
            for (LONG k = s; k < e; ++k, v += step) {
                const LONG q = v < 0 ? 0 : v > n - 1 ? n - 1 : (LONG)v;
                if (width == 1)
                    ((BYTE*)t)[k] = (BYTE)q;
                else
                    ((WORD*)t)[k] = (WORD)q;
            }
        }
        px = x;
        py = y;
    }
    return t;
}

namespace {

inline unsigned entry(const void* t, int bits, unsigned i)
{
    return bits <= 8 ? ((const BYTE*)t)[i] : ((const WORD*)t)[i];
}

// Applies tables[c] (c: red, green, blue, alpha) to a region of type t.
void channelTables(const tYQDIBREGIONPARAMS& r, int t, const void* const tab[4], const BYTE bitsOf[4])
{
    const int rb = bitsOf[2], gb = bitsOf[1], bb = bitsOf[0], ab = bitsOf[3];
    auto map = [&](int c, int width, unsigned v) {
        // A null table passes the value through. The mask keeps an oversized entry inside its
        // field: with 5 bits an entry of 33 is stored as 1 instead of spilling into the
        // neighbouring channel.
        return tab[c] ? entry(tab[c], width, v) & ((1u << width) - 1) : v;
    };
    switch (t) {
    case 25:
        forEachPixel(r, 2, [&](BYTE* p) {
            WORD w;
            memcpy(&w, p, 2);
            unsigned R = map(0, rb, (w >> 10) & 31), G = map(1, gb, (w >> 5) & 31), B = map(2, bb, w & 31);
            // One bit is left after the shift, so the alpha table of this type is indexed with 0
            // or 1 only.
            unsigned A = map(3, ab, w >> 15);
            w = (WORD)((A << 15) | (R << 10) | (G << 5) | B);
            memcpy(p, &w, 2);
        });
        break;
    case 26:
        forEachPixel(r, 2, [&](BYTE* p) {
            WORD w;
            memcpy(&w, p, 2);
            unsigned R = map(0, rb, w >> 11), G = map(1, gb, (w >> 5) & 63), B = map(2, bb, w & 31);
            w = (WORD)((R << 11) | (G << 5) | B);
            memcpy(p, &w, 2);
        });
        break;
    case 27:
        forEachPixel(r, 3, [&](BYTE* p) {
            p[2] = (BYTE)map(0, rb, p[2]);
            p[1] = (BYTE)map(1, gb, p[1]);
            p[0] = (BYTE)map(2, bb, p[0]);
        });
        break;
    case 28:
    case 29:
        forEachPixel(r, 4, [&](BYTE* p) {
            p[2] = (BYTE)map(0, rb, p[2]);
            p[1] = (BYTE)map(1, gb, p[1]);
            p[0] = (BYTE)map(2, bb, p[0]);
            p[3] = (BYTE)map(3, ab, p[3]);
        });
        break;
    case 30:
        forEachPixel(r, 4, [&](BYTE* p) {
            DWORD d;
            memcpy(&d, p, 4);
            DWORD R = map(0, rb, (d >> 20) & 1023), G = map(1, gb, (d >> 10) & 1023), B = map(2, bb, d & 1023);
            // Two bits of alpha index four byte entries, while each colour of this type indexes
            // 1024 words.
            DWORD A = map(3, ab, d >> 30);
            d = (A << 30) | (R << 20) | (G << 10) | B;
            memcpy(p, &d, 4);
        });
        break;
    default:  // 31
        forEachPixel(r, 8, [&](BYTE* p) {
            WORD c[4];
            memcpy(c, p, 8);
            c[0] = (WORD)map(2, bb, c[0]);
            c[1] = (WORD)map(1, gb, c[1]);
            c[2] = (WORD)map(0, rb, c[2]);
            c[3] = (WORD)map(3, ab, c[3]);
            memcpy(p, c, 8);
        });
        break;
    }
}

}  // namespace

// Maps the region in place with one table per channel. Stock tables for the null arguments are all
// obtained before the first pixel is written, so running out of memory leaves the picture
// unchanged.
YQEXPORT HRESULT YQAPI YqDibChannelLUT(const BITMAPINFOHEADER* h, void* bits, const RECT* rect, const void* red,
                                       const void* green, const void* blue, const void* alpha)
{
    const int t = YqGetPixelType(h);
    if (t < 25 || t > 31)
        return E_NOTIMPL;
    BYTE width[4];
    if (!YqGetPixelBitsPerChannel(t, width))
        return E_NOTIMPL;
    const void* tab[4] = {red, green, blue, alpha};
    // The widths arrive blue first and are reordered here to run parallel to tab, which is red
    // first.
    const int widthOf[4] = {width[2], width[1], width[0], width[3]};
    bool borrowed[4] = {false, false, false, false};
    HRESULT hr = S_OK;
    for (int c = 0; c < 4; ++c) {
        // A channel of width 0, such as alpha in types 26 and 27, has no bits to map, so its table
        // may stay null.
        if (tab[c] || widthOf[c] == 0)
            continue;
        tab[c] = YqDibGetStockLUT(2, widthOf[c]);
        if (!tab[c]) {
            hr = E_OUTOFMEMORY;
            break;
        }
        borrowed[c] = true;
    }
    if (SUCCEEDED(hr)) {
        tYQDIBREGIONPARAMS r;
        DibView v;
        if (prepareRegion(r, v, h, bits, rect, nullptr) && r.nWidth > 0 && r.nHeight > 0)
            channelTables(r, t, tab, width);
    }
    // This also runs after a failure, so that stock tables obtained before the failing one are
    // given back. Tables supplied by the caller are not released.
    for (int c = 0; c < 4; ++c)
        if (borrowed[c])
            YqDibReleaseStockLUT(2, widthOf[c]);
    return hr;
}

// Looks up a new luminance for the mean of the three channels and scales all three by the same
// ratio, which keeps the hue. Alpha is left alone. The table must hold 65536 words.
YQEXPORT HRESULT YQAPI YqDibLUT(const BITMAPINFOHEADER* h, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext,
                                const WORD* lut, DWORD mode)
{
    (void)mode;
    if (YqGetPixelType(h) != 31)
        return E_NOTIMPL;
    if (!lut)
        return E_POINTER;
    tYQDIBREGIONPARAMS r;
    DibView v;
    if (!prepareRegion(r, v, h, bits, rect, ext))
        return E_NOTIMPL;
    forEachPixel(r, 8, [&](BYTE* p) {
        WORD c[4];
        memcpy(c, p, 8);
        const DWORD B = c[0], G = c[1], R = c[2];
        // The added 1 keeps the divisor above zero for black. Channels of 300, 600 and 900 have
        // the mean 600 and give k = 601; a table value of 1202 then doubles them to 600, 1200 and
        // 1800.
        DWORD k = (B + G + R) / 3 + 1;
        // A pixel of three full channels asks for one entry past the table.
        const DWORD L = lut[k > 65535 ? 65535 : k];
        // The products still fit in 32 unsigned bits, as 65535 x 65535 is 4294836225.
        DWORD r2 = R * L / k, g2 = G * L / k, b2 = B * L / k;
        if (r2 + g2 + b2 > 196605) {
            r2 = g2 = b2 = 65535;
        } else {
            // A channel above the limit hands its excess to the other two in equal halves to hold
            // the brightness: 65735 is 200 over, so each of the others gains 100. An odd excess
            // loses one unit.
            if (r2 > 65535) {
                const DWORD half = (r2 - 65535) / 2;
                r2 = 65535;
                b2 += half;
                g2 += half;
            }
            if (g2 > 65535) {
                const DWORD half = (g2 - 65535) / 2;
                g2 = 65535;
                r2 += half;
                b2 += half;
                // Green is full at this point, so what red cannot take goes to blue as a whole.
                if (r2 > 65535) {
                    b2 += r2 - 65535;
                    r2 = 65535;
                }
            }
            if (b2 > 65535) {
                const DWORD half = (b2 - 65535) / 2;
                b2 = 65535;
                r2 += half;
                g2 += half;
                if (r2 > 65535) {
                    g2 += r2 - 65535;
                    r2 = 65535;
                }
                if (g2 > 65535) {
                    r2 += g2 - 65535;
                    g2 = 65535;
                }
            }
        }
        // The spreading can still leave a channel over full in rare orders.
        c[0] = (WORD)(b2 > 65535 ? 65535 : b2);
        c[1] = (WORD)(g2 > 65535 ? 65535 : g2);
        c[2] = (WORD)(r2 > 65535 ? 65535 : r2);
        memcpy(p, c, 8);
    });
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibEqualize(const BITMAPINFOHEADER* h, void* bits, const RECT* rect,
                                     const tYQDIBINFOEXT* ext)
{
    if (!rect)
        return E_POINTER;
    const int t = YqGetPixelType(h);
    BYTE width[4] = {0, 0, 0, 0};
    YqGetPixelBitsPerChannel(t, width);
    // Grey types have their width in the alpha place and report 0 here, so they are refused like
    // unknown types. The 32-bit float type is refused for its width.
    const int R = width[2];
    if (R == 0 || R > 16)
        return E_NOTIMPL;
    const LONGLONG N = (LONGLONG)(rect->bottom - rect->top) * (rect->right - rect->left);
    if (rect->bottom - rect->top <= 0 || rect->right - rect->left <= 0)
        return S_OK;
    const size_t levels = (size_t)1 << R;
    // For GMEM_FIXED the handle is the pointer itself, so no lock is needed and GlobalFree takes
    // the pointer directly.
    DWORD* hist = (DWORD*)GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, levels * sizeof(DWORD));
    void* table = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, levels * (R <= 8 ? 1 : 2));
    HRESULT hr = E_OUTOFMEMORY;
    if (hist && table) {
        hr = YqDibHistogram(h, bits, rect, ext, nullptr, nullptr, nullptr, nullptr, nullptr, hist);
        if (SUCCEEDED(hr)) {
            ULONGLONG S = 0;
            for (size_t i = 0; i < levels; ++i) {
                // S is the running count up to level i. Dividing by N + 1 keeps the last entry
                // within its type while the counts add up to no more than N: with N = 3 and 16
                // bits it is 3 x 65536 / 4 = 49152.
                S += hist[i];
                if (R <= 8)
                    ((BYTE*)table)[i] = (BYTE)((S << 8) / (ULONGLONG)(N + 1));
                else
                    ((WORD*)table)[i] = (WORD)((S << 16) / (ULONGLONG)(N + 1));
            }
            hr = YqDibLUT(h, bits, rect, ext, (const WORD*)table, 2);
        }
    }
    if (hist)
        GlobalFree(hist);
    if (table)
        GlobalFree(table);
    return hr;
}
