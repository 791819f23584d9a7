// hsl.cpp - conversions of single pixels to and from hue, saturation and
// lightness (the hexcone model).
#include <math.h>
#include "talunk/rawops.h"

namespace {

// Expects components in 0..1. The hue is found as a sextant position from the largest and smallest
// component, then divided by 6; greys get hue and saturation 0.
void toHsl(YQHSL* out, double r, double g, double b)
{
    const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double L = (mx + mn) / 2;
    out->l = L;
    out->h = out->s = 0;
    const double delta = mx - mn;
    // Keeps the divisions below defined: black and white would make a saturation divisor 0, and
    // any grey has delta 0.
    if (L == 0 || delta == 0)
        return;
    out->s = L <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    const double rc = (mx - r) / delta, gc = (mx - g) / delta, bc = (mx - b) / delta;
    double h;
    // Exact comparison is sound because mx and mn are copies of the inputs. Pure green gives 1 +
    // rc = 2, a hue of 1/3; pure red gives 5 + bc = 6, a hue of 1 and not 0.
    if (r == mx)
        h = g == mn ? 5 + bc : 1 - gc;
    else if (g == mx)
        h = b == mn ? 1 + rc : 3 - bc;
    else
        h = r == mn ? 3 + gc : 5 - rc;
    out->h = h / 6;
}

// (red, green, blue) of a colour; false for black (m2 <= 0), and the
// sextant outside 0..6 leaves rgb unset (false with set = false).
bool fromHsl(const YQHSL* in, double rgb[3], bool& black)
{
    const double L = in->l, S = in->s;
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    // Negated so that a NaN lightness or saturation counts as black too.
    black = !(m2 > 0);
    if (black)
        return false;
    const double m1 = 2 * L - m2;
    const double h6 = 6 * in->h;
    // Values from 6 up to 7 are let in because toHsl gives pure red the hue 1; case 6 below then
    // shares the branch of sextant 0. A NaN hue fails the test.
    if (!(h6 >= 0 && h6 < 7))
        return false;
    const int k = (int)h6;
    const double f = h6 - k;
    // Within a sextant one component is at m2, one at m1, and the third moves between them: rise
    // on the way up, fall on the way down.
    const double rise = m1 + (m2 - m1) * f, fall = m2 - (m2 - m1) * f;
    switch (k) {
    case 0: case 6: rgb[0] = m2; rgb[1] = rise; rgb[2] = m1; break;
    case 1: rgb[0] = fall; rgb[1] = m2; rgb[2] = m1; break;
    case 2: rgb[0] = m1; rgb[1] = m2; rgb[2] = rise; break;
    case 3: rgb[0] = m1; rgb[1] = fall; rgb[2] = m2; break;
    case 4: rgb[0] = rise; rgb[1] = m1; rgb[2] = m2; break;
    default: rgb[0] = m2; rgb[1] = m1; rgb[2] = fall; break;
    }
    return true;
}

inline BYTE unitByte(double v)
{
    v *= 255;
    // Truncates: 0.5 becomes 127. A NaN becomes 0.
    return (BYTE)(!(v > 0) ? 0 : v >= 255 ? 255 : (int)v);
}

// Shared by the two float pixel types. A valid colour leaves the alpha of out as it was, black
// sets it to 1, and a hue out of range leaves the whole pixel untouched.
template <class P>
void toFloatPixel(P* out, const YQHSL* in)
{
    double rgb[3];
    bool black;
    if (fromHsl(in, rgb, black)) {
        out->r = (float)rgb[0];
        out->g = (float)rgb[1];
        out->b = (float)rgb[2];
    } else if (black) {
        out->r = out->g = out->b = 0;
        out->a = 1.0f;
    }
}

}  // namespace

YQEXPORT void YQAPI YQRGBA_To_YQHSL(YQHSL* out, const YQRGBA* in)
{
    toHsl(out, in->r / 255.0, in->g / 255.0, in->b / 255.0);
}

YQEXPORT void YQAPI YQRGBAFLOAT_To_YQHSL(YQHSL* out, const YQRGBAFLOAT* in)
{
    toHsl(out, in->r, in->g, in->b);
}

YQEXPORT void YQAPI YQDIBPIXEL_To_YQHSL(YQHSL* out, const YQDIBPIXEL* in)
{
    toHsl(out, in->r, in->g, in->b);
}

YQEXPORT void YQAPI YQHSL_To_YQRGBA(YQRGBA* out, const YQHSL* in)
{
    double rgb[3];
    bool black;
    if (fromHsl(in, rgb, black)) {
        out->r = unitByte(rgb[0]);
        out->g = unitByte(rgb[1]);
        out->b = unitByte(rgb[2]);
    } else if (black) {
        // Black clears the alpha byte as well, whereas an ordinary colour leaves it alone.
        out->r = out->g = out->b = out->a = 0;
    }
}

YQEXPORT void YQAPI YQHSL_To_YQRGBAFLOAT(YQRGBAFLOAT* out, const YQHSL* in)
{
    toFloatPixel(out, in);
}

YQEXPORT void YQAPI YQHSL_To_YQDIBPIXEL(YQDIBPIXEL* out, const YQHSL* in)
{
    toFloatPixel(out, in);
}
