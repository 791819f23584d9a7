// gaussian.cpp - the recursive Gaussian blur (Deriche's fourth-order
// approximation), of all four channels or of one, on raw 4-byte or float
// pixels: a horizontal pass into a float intermediate, then a vertical
// pass into the destination.
#include <math.h>
#include <string.h>
#include <memory>
#include <new>
#include "talunk/rawops.h"
#include "../runtime/cpulevel.h"
#include "rawkernels.h"
#include "dibshape.h"
#include "rawwalk.h"

using namespace talunk::image;

namespace {

// Arguments in the order gaussian() passes them: input line, output line, scratch, pixel count,
// coefficients. Lines hold four interleaved floats per pixel, whatever the pixel format of the
// bitmaps.
typedef void (*PFNGAUSSLINE)(const float*, float*, float*, LONG, const GaussCoeffs&);

PFNGAUSSLINE gaussLine()
{
    // pickByLevel chooses from this table by processor level: the first five entries are the plain
    // loop, and just the last is the SSE2 one.
    static const PFNGAUSSLINE table[] = {gaussLinePlain, gaussLinePlain, gaussLinePlain, gaussLinePlain,
                                         gaussLinePlain, gaussLineSse2};
    return talunk::audio::pickByLevel(table, talunk::audio::processorLevel());
}

// Builds the recursion for one line: n weights the inputs of the causal sweep, np those of the
// reverse sweep, and d feeds back earlier outputs of both. All is worked out in double and
// narrowed to float at the end.
GaussCoeffs coefficients(double radius)
{
    const double a0 = 1.6803, a1 = 3.735, b0 = 1.783, b1 = 1.723, w0 = 0.6318, w1 = 1.997, c0 = -0.6803,
                 c1 = -0.2598;
    // Chosen so that the bell falls to 1/255 of its peak at a distance of |radius| + 1.5. Radius
    // 10 gives 11.5 / 3.329, about 3.45; radius 0 still gives about 0.45, so the divisions by
    // sigma below stay finite.
    const double sigma = (fabs(radius) + 1.5) / sqrt(2.0 * log(255.0));
    const double cw0 = cos(w0 / sigma), sw0 = sin(w0 / sigma), cw1 = cos(w1 / sigma), sw1 = sin(w1 / sigma);
    const double e0 = exp(-b0 / sigma), e1 = exp(-b1 / sigma);
    double n[4], d[4], np[4];
    n[0] = a0 + c0;
    n[1] = e1 * (c1 * sw1 - (c0 + 2 * a0) * cw1) + e0 * (a1 * sw0 - (2 * c0 + a0) * cw0);
    n[2] = 2 * e0 * e1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * e0 * e0 + a0 * e1 * e1;
    n[3] = e1 * e0 * e0 * (c1 * sw1 - cw1 * c0) + e0 * e1 * e1 * (a1 * sw0 - cw0 * a0);
    d[0] = -2 * e1 * cw1 - 2 * e0 * cw0;
    d[1] = 4 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
    d[2] = -2 * cw0 * e0 * e1 * e1 - 2 * cw1 * e1 * e0 * e0;
    d[3] = e0 * e0 * e1 * e1;
    const double norm = sigma * sqrt(2.0 * 3.14159265358979323846);
    for (int i = 0; i < 4; ++i)
        n[i] /= norm;
    // The reverse weights follow from symmetry. Subtracting d[i] * n[0] takes the centre sample
    // out of the reverse sweep, as the causal sweep already counts it.
    for (int i = 0; i < 3; ++i)
        np[i] = n[i + 1] - d[i] * n[0];
    np[3] = -d[3] * n[0];
    double sn = 0, snp = 0, sd = 1;
    for (int i = 0; i < 4; ++i) {
        sn += n[i];
        snp += np[i];
        sd += d[i];
    }
    GaussCoeffs g;
    for (int i = 0; i < 4; ++i) {
        g.n[i] = (float)n[i];
        g.np[i] = (float)np[i];
        g.d[i] = (float)d[i];
    }
    // Steady output of each sweep for a constant input of 1: the sum of the input weights over 1
    // plus the sum of the feedback weights.
    g.causalGain = (float)(sn / sd);
    g.antiGain = (float)(snp / sd);
    return g;
}

// off is in bytes, not channels. Byte samples keep their 0..255 range as floats; float samples are
// copied with memcpy, so p needs no alignment.
inline float readSample(const BYTE* p, int px, int off)
{
    if (px == 4)
        return (float)p[off];
    float f;
    memcpy(&f, p + off, 4);
    return f;
}

inline void writeSample(BYTE* p, int px, int off, float v)
{
    if (px == 4) {
        const float r = nearbyintf(v);
        // Written as !(r > 0) so that a NaN gives 0 as well. Both limits are tested before the
        // cast, since converting an out-of-range float to an integer is undefined.
        p[off] = (BYTE)(!(r > 0.0f) ? 0 : r > 255.0f ? 255 : (int)r);
    } else {
        v = clampUnit(v);
        memcpy(p + off, &v, 4);
    }
}

// channel < 0: all four channels; else that channel alone.
HRESULT gaussian(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb, LONG ss,
                 const RECT* sr, double radius, int channel, int size)
{
    const int px = rawPixelBytes(size);
    RawPair p;
    HRESULT hr = prepareRawPair(p, d, db, ds, dr, s, sb, ss, sr, px);
    // An empty region leaves here with the success code, before anything is allocated.
    if (FAILED(hr) || p.empty())
        return hr;
    const GaussCoeffs g = coefficients(radius);
    // n is the longer side, so the same three line buffers serve the horizontal and the vertical
    // pass.
    const LONG w = p.w, h = p.h, n = w > h ? w : h;
    BITMAPINFOHEADER* mid = nullptr;
    hr = YqDibAlloc(&mid, 32, w, h, nullptr, 0, 1);
    if (FAILED(hr))
        return hr;
    std::unique_ptr<float[]> line(new (std::nothrow) float[4 * (size_t)n]);
    std::unique_ptr<float[]> work(new (std::nothrow) float[4 * (size_t)n]);
    std::unique_ptr<float[]> out(new (std::nothrow) float[4 * (size_t)n]);
    if (!line || !work || !out) {
        YqDibFree(mid, 0);
        return E_OUTOFMEMORY;
    }
    DibView mv;
    locate(mv, mid, nullptr, nullptr);
    float* im = (float*)mv.bits;  // rows of w pixels, in the region's row order
    // Half-open channel range: channel 2 gives 2..3, and -1 gives 0..4. scale turns a channel
    // number into a byte offset, so channel 2 lies at byte 2 of a 4-byte pixel and at byte 8 of a
    // float pixel.
    const int c0 = channel < 0 ? 0 : channel, c1 = channel < 0 ? 4 : channel + 1;
    const int scale = px == 4 ? 1 : 4;
    // When one channel is blurred the loops fill just that lane. The other three stay zero through
    // both passes, so the filter is not handed uninitialised floats.
    memset(line.get(), 0, 4 * sizeof(float) * (size_t)n);
    PFNGAUSSLINE run = gaussLine();
    for (LONG y = 0; y < h; ++y) {
        const BYTE* row = p.s + (LONG_PTR)y * ss;
        for (LONG x = 0; x < w; ++x)
            for (int c = c0; c < c1; ++c)
                line[4 * x + c] = readSample(row + (size_t)x * px, px, c * scale);
        run(line.get(), out.get(), work.get(), w, g);
        float* dst = im + 4 * (size_t)w * y;
        // Byte pixels keep their unrounded values here and are rounded once, in writeSample; float
        // pixels are clamped after each pass.
        for (LONG x = 0; x < w; ++x)
            for (int c = c0; c < c1; ++c)
                dst[4 * x + c] = px == 4 ? out[4 * x + c] : clampUnit(out[4 * x + c]);
    }
    // The vertical pass reads the intermediate alone. The whole source has been consumed before
    // the first destination byte is written, so writing cannot disturb the input even if the two
    // share memory.
    for (LONG x = 0; x < w; ++x) {
        for (LONG y = 0; y < h; ++y)
            for (int c = c0; c < c1; ++c)
                line[4 * y + c] = im[4 * ((size_t)w * y + x) + c];
        run(line.get(), out.get(), work.get(), h, g);
        for (LONG y = 0; y < h; ++y) {
            BYTE* q = p.d + (LONG_PTR)y * ds + (size_t)x * px;
            for (int c = c0; c < c1; ++c)
                writeSample(q, px, c * scale, out[4 * y + c]);
        }
    }
    YqDibFree(mid, 0);
    return S_OK;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibGaussianBlur(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                         const RECT* sb, LONG ss, const RECT* sr, double radius, int size)
{
    return gaussian(d, db, ds, dr, s, sb, ss, sr, radius, -1, size);
}

YQEXPORT HRESULT YQAPI YqDibGaussianChannelBlur(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                                const RECT* sb, LONG ss, const RECT* sr, double radius, int channel,
                                                int size)
{
    // Must come before the call: gaussian() takes a negative channel as all four, and 4 would
    // address the next pixel.
    if (channel < 0 || channel > 3)
        return E_INVALIDARG;
    return gaussian(d, db, ds, dr, s, sb, ss, sr, radius, channel, size);
}
