// colortools.cpp - the anti-aliased line on raw 4-byte pixels and the
// conversions between float pixels and XYZ colour.
#include <math.h>
#include "talunk/colortools.h"

// Draws anti-aliased lines on 4-byte pixels and converts colours between float pixels and XYZ. The
// line walks its longer axis with an integer error term and, at each step, blends pixels to both
// sides by their distance from the ideal line. The conversions are two fixed matrices that undo
// each other up to rounding, apart from the clamping on the way to pixels. Two further line entry
// points take their arguments and answer E_NOTIMPL.
YQEXPORT HRESULT YQAPI YqDibLine(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR,
                                 DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    return E_NOTIMPL;
}

YQEXPORT HRESULT YQAPI YqDibChannelLine(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR,
                                        DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR,
                                        DWORD_PTR, DWORD_PTR)
{
    return E_NOTIMPL;
}

namespace {

// The negated test sends NaN to 0 as well.
inline float clamp01(float v) { return !(v >= 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

YQEXPORT void YQAPI YQXYZA_To_YQDIBPIXEL(YQDIBPIXEL* out, const YQXYZA* in)
{
    const float X = in->X, Y = in->Y, Z = in->Z;
    float r = 1.269162f * X;
    r += -0.551475f * Y;
    r += -0.153626f * Z;
    float g = -0.805291f * X;
    g += 1.355561f * Y;
    g += 0.026404f * Z;
    float b = 0.00465261f * X;
    b += -0.00881656f * Y;
    b += 0.776555f * Z;
    // XYZ colours outside the pixel range are cut to 0..1 here, so they do not survive a round
    // trip.
    out->b = clamp01(b);
    out->g = clamp01(g);
    out->r = clamp01(r);
    out->a = clamp01(in->a);
}

YQEXPORT void YQAPI YQDIBPIXEL_To_YQXYZA(YQXYZA* out, const YQDIBPIXEL* in)
{
    const float r = in->r, g = in->g, b = in->b;
    // Nothing is clamped in this direction, and results may pass 1: white gives X 1.691, Y 1.717
    // and Z 1.2971.
    float X = 1.0622f * r;
    X += 0.4334f * g;
    X += 0.1954f * b;
    float Y = 0.631f * r;
    Y += 0.995f * g;
    Y += 0.091f * b;
    float Z = 0.0008f * r;
    Z += 0.0087f * g;
    Z += 1.2876f * b;
    out->X = X;
    out->Y = Y;
    out->Z = Z;
    out->a = in->a;
}

YQEXPORT HRESULT YQAPI YqAntiAliasedLine_Float(BYTE* bits, const int* size, UINT pitch, int x0, int y0, int x1,
                                               int y1, float width, const BYTE* colour)
{
    if (!bits || !colour || !size)
        return E_INVALIDARG;
    const LONGLONG W = size[0], H = size[1];
    LONGLONG ax = x0, ay = y0, bx = x1, by = y1;
    // The ends are swapped so that x always runs rightward, leaving only the direction of y to
    // ystep.
    if (ax > bx) {
        LONGLONG t = ax; ax = bx; bx = t;
        t = ay; ay = by; by = t;
    }
    const LONGLONG dx = bx - ax, dy = by > ay ? by - ay : ay - by;
    const int ystep = by >= ay ? 1 : -1;
    const bool steep = dx < dy;
    const LONGLONG major = steep ? dy : dx, minor = steep ? dx : dy;
    if (major == 0)
        return 0;
    // A walk of more pixels than any bitmap holds is refused instead of run.
    if (major > (1LL << 24))
        return E_INVALIDARG;
    // The factor c turns an offset along the minor axis into a distance square to the line. For a
    // run of 4 by 3, r is 0.75 and c is 0.8.
    const double r = (double)minor / (double)major, c = sqrt(1.0 / (r * r + 1.0)), h = width / 2.0;
    auto plot = [&](LONGLONG x, LONGLONG y, double dist) {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return;
        // Full strength reaches to half the width and fades out over one more pixel. At width 3,
        // distance 2 gives over 0.5 and alpha 127.
        double over = dist - h;
        over = !(over > 0) ? 0 : over > 1 ? 1 : over;
        const int alpha = (int)((1.0 - over) * 255.0);
        BYTE* p = bits + (size_t)y * pitch + 4 * (size_t)x;
        for (int k = 0; k < 4; ++k)
            p[k] = (BYTE)(p[k] + ((colour[k] - p[k]) * alpha) / 256);
    };
    LONGLONG x = ax, y = ay, err = 2 * minor - major;
    double w = 0;
    for (LONGLONG i = 0; i <= major; ++i) {
        plot(x, y, w);
        // Neighbours across the line: toward the minor step at c - w,
        // 2c - w, ..., away from it at c + w, 2c + w, ...; a side ends at the
        // bitmap's edge.
        for (int side = 0; side < 2; ++side) {
            const int dir = side == 0 ? 1 : -1;
            for (LONGLONG k = 1;; ++k) {
                // The extra 1 takes in the fading edge; beyond it alpha would be 0.
                const double dist = side == 0 ? k * c - w : k * c + w;
                if (!(dist < h + 1))
                    break;
                LONGLONG nx = x, ny = y;
                if (steep)
                    nx += dir * k;
                else
                    ny += dir * ystep * k;
                if ((steep && (nx < 0 || nx >= W)) || (!steep && (ny < 0 || ny >= H)))
                    break;
                plot(nx, ny, dist);
            }
        }
        if (steep)
            y += ystep;
        else
            x += 1;
        // Here w tracks how far the ideal line has moved from the current pixel. In the 4 by 3
        // case a major step adds 0.6 and a minor step takes off 0.8.
        w += r * c;
        if (err < 0) {
            err += 2 * minor;
        } else {
            if (steep)
                x += 1;
            else
                y += ystep;
            err += 2 * (minor - major);
            w -= c;
        }
    }
    return 0;
}
