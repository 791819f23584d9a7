// histogram.cpp - level counts of the channels of a packed DIB region, and
// the in-place display of one channel.
#include <string.h>
#include "talunk/dibcopy.h"
#include "talunk/imagelut.h"
#include "talunk/pixelxchg.h"
#include "regionwalk.h"

using namespace talunk::image;

namespace {

// Counts into the wanted arrays (null: not counted); avg counts the
// average of the three colour channels.
struct Counters {
    DWORD* r;
    DWORD* g;
    DWORD* b;
    DWORD* a;
    DWORD* avg;
    // Has no bounds check: each level must be below 2^width of its channel, which the masks and
    // field sizes in count() ensure. Alpha is left to the callers, as not all types carry it.
    void add(unsigned R, unsigned G, unsigned B)
    {
        if (r) ++r[R];
        if (g) ++g[G];
        if (b) ++b[B];
    }
};

// Reads each pixel in its own layout, without conversion, so the level is the raw field value and
// directly the array index. Multi-byte pixels go through memcpy because a row address need not be
// aligned for them.
void count(const tYQDIBREGIONPARAMS& reg, int t, Counters& c)
{
    // Lets the types that also count the average skip the channel counts when just the average is
    // wanted.
    const bool any = c.r || c.g || c.b || c.a;
    switch (t) {
    case 25:
        forEachPixel(reg, 2, [&](BYTE* p) {
            WORD w;
            memcpy(&w, p, 2);
            // Five bits per colour with alpha in the top bit: 0x83E1 counts red 0, green 31, blue
            // 1 and alpha 1.
            c.add((w >> 10) & 31, (w >> 5) & 31, w & 31);
            if (c.a) ++c.a[w >> 15];
        });
        break;
    case 26:
        forEachPixel(reg, 2, [&](BYTE* p) {
            WORD w;
            memcpy(&w, p, 2);
            // Green has six bits here, so its array has 64 entries against 32 for red and blue.
            c.add(w >> 11, (w >> 5) & 63, w & 31);
        });
        break;
    case 27:
        forEachPixel(reg, 3, [&](BYTE* p) { c.add(p[2], p[1], p[0]); });
        break;
    case 28:
    case 29:
        forEachPixel(reg, 4, [&](BYTE* p) {
            if (any) {
                c.add(p[2], p[1], p[0]);
                if (c.a) ++c.a[p[3]];
            }
            // Integer division drops the remainder: levels 10, 20 and 31 count at 61 / 3 = 20.
            if (c.avg) ++c.avg[(p[0] + p[1] + p[2]) / 3];
        });
        break;
    case 30:
        forEachPixel(reg, 4, [&](BYTE* p) {
            DWORD d;
            memcpy(&d, p, 4);
            c.add((d >> 20) & 1023, (d >> 10) & 1023, d & 1023);
            if (c.a) ++c.a[d >> 30];
        });
        break;
    default:  // 31
        forEachPixel(reg, 8, [&](BYTE* p) {
            WORD w[4];
            memcpy(w, p, 8);
            if (any) {
                c.add(w[2], w[1], w[0]);
                if (c.a) ++c.a[w[3]];
            }
            if (c.avg) ++c.avg[((unsigned)w[0] + w[1] + w[2]) / 3];
        });
        break;
    }
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibHistogram(const BITMAPINFOHEADER* h, const void* bits, const RECT* rect,
                                      const tYQDIBINFOEXT* ext, DWORD* red, DWORD* green, DWORD* blue, DWORD* alpha,
                                      DWORD* sum, DWORD* average)
{
    const int t = YqGetPixelType(h);
    if (t < 23 || t > 32)
        return E_NOTIMPL;
    BYTE width[4];
    if (!YqGetPixelBitsPerChannel(t, width))
        return E_INVALIDARG;
    // After this test 25 to 31 remain, which is why the default case of count() can take its pixel
    // to be type 31.
    if (t == 23 || t == 24 || t == 32)
        return E_NOTIMPL;
    // The widths arrive in memory order, blue first. A type without alpha bits drops the alpha
    // array altogether, so it is neither cleared nor counted.
    const int B = width[0], G = width[1], R = width[2], A = width[3];
    if (!A)
        alpha = nullptr;
    // Clears 2^w counters, so the caller's array must have that many: 256 for an 8-bit channel,
    // 65536 for a 16-bit one.
    auto clear = [](DWORD* p, int w) {
        if (p)
            memset(p, 0, sizeof(DWORD) << w);
    };
    clear(red, R);
    clear(green, G);
    clear(blue, B);
    clear(alpha, A);
    clear(average, R);
    tYQDIBREGIONPARAMS reg;
    DibView v;
    prepareRegion(reg, v, h, bits, rect, ext);
    if (sum)
        memset(sum, 0, sizeof(DWORD) << R);
    // Comes after the clearing, so an empty region returns zeroed counts and not what the arrays
    // held before.
    if (reg.nWidth <= 0 || reg.nHeight <= 0)
        return S_OK;
    // The average exists for the types whose colour channels share a width.
    Counters c = {red, green, blue, alpha, (t == 28 || t == 29 || t == 31) ? average : nullptr};
    count(reg, t, c);
    // Added up from the finished arrays, so a channel whose array is null contributes nothing.
    if (sum) {
        const DWORD levels = 1u << R;
        for (DWORD i = 0; i < levels; ++i) {
            DWORD s = (red ? red[i] : 0) + (blue ? blue[i] : 0);
            // For type 26 two green levels share one level of red and blue: sum[5] takes green[10]
            // and green[11].
            if (green)
                s += t == 26 ? green[2 * i] + green[2 * i + 1] : green[i];
            sum[i] = s;
        }
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibIsolateChannel(const BITMAPINFOHEADER* h, void* bits, const RECT* rect,
                                           const tYQDIBINFOEXT* ext, int channel, int mode, DWORD flags)
{
    if (channel < 0 || channel > 3 || mode < 0 || mode > 1)
        return E_INVALIDARG;
    tYQDIBGENERICPARAMS g;
    // The bitmap is passed as both destination and source, which makes this an in-place walk.
    if (!DibPrepareCopyParam(&g, h, bits, rect, ext, h, bits, rect, ext, flags))
        return S_OK;
    const int t = YqGetPixelType(h);
    XchgRecord x;
    HRESULT hr = DibPrepareXchgParam(t, t, flags & 0x00FF01FF, &x, nullptr);
    if (SUCCEEDED(hr) && !g.fScaled) {
        if (t == 23 || t == 24)
            setSourceColours(&x, h);
        x.pInverseMap = g.pQuantizer;
        // Decides how pixA is read and written below: as four 16-bit fields, or as four bytes at
        // its start. c[] holds blue, green, red, alpha in both cases, matching the channel numbers
        // 0 to 3.
        const bool wide = (x.fdwMode & YQXCHG_16BIT) != 0;
        BYTE* row = g.Dst.pFirstRow;
        for (LONG y = 0; y < g.Dst.nHeight; ++y, row += g.Dst.lPitch) {
            // Fetch and store start at the same pixel. The loop does not move the pointers itself;
            // the two handlers step through the row, one call of each per pixel.
            x.pbSrc = x.pbDst = row;
            x.nSrcBit = x.nDstBit = g.Dst.nBitOffset;
            for (LONG i = 0; i < g.Dst.nWidth; ++i) {
                x.pfnFetch(&x);
                unsigned c[4];
                if (wide) {
                    c[0] = x.pixA.b; c[1] = x.pixA.g; c[2] = x.pixA.r; c[3] = x.pixA.a;
                } else {
                    const BYTE* q = (const BYTE*)&x.pixA;
                    c[0] = q[0]; c[1] = q[1]; c[2] = q[2]; c[3] = q[3];
                }
                // Alpha is shown as grey in either mode. For the others, channel 1 of (10, 20, 30,
                // 255) becomes (0, 20, 0, 0) in mode 0 and (20, 20, 20, 20) in mode 1.
                if (channel == 3) {
                    c[0] = c[1] = c[2] = c[3];
                } else if (mode == 0) {
                    for (int k = 0; k < 4; ++k)
                        if (k != channel)
                            c[k] = 0;
                } else {
                    c[0] = c[1] = c[2] = c[3] = c[channel];
                }
                if (wide) {
                    x.pixA.b = (WORD)c[0]; x.pixA.g = (WORD)c[1]; x.pixA.r = (WORD)c[2]; x.pixA.a = (WORD)c[3];
                } else {
                    BYTE* q = (BYTE*)&x.pixA;
                    for (int k = 0; k < 4; ++k)
                        q[k] = (BYTE)c[k];
                }
                x.pfnStore(&x);
            }
        }
    }
    DibCleanupCopyParam(&g);
    return S_OK;
}
