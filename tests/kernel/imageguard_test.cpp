// Random images, rectangles and sizes (negative, empty and huge among them)
// through every raw-buffer and bitmap operation of the image library: no
// write may land outside the buffers, which are fenced by guard bytes.
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>
#include <random>
#include <vector>
#include "talunk.h"

namespace {

// Bytes on each side of the payload; a stray write up to this far beyond either end lands in the
// fence.
const size_t kGuard = 64;
const BYTE kFence = 0xA5;

// A buffer with guard bytes on both sides.
struct Fenced {
    std::vector<BYTE> buf;
    // Size of the payload alone, without the guards.
    size_t n = 0;
    explicit Fenced(size_t bytes = 0) { resize(bytes); }
    // Refills payload and guards alike, and may move the storage, so pointers taken from p()
    // earlier must be fetched again. 100 bytes give a vector of 228 with the payload at 64 to 163.
    void resize(size_t bytes)
    {
        n = bytes;
        buf.assign(bytes + 2 * kGuard, kFence);
    }
    BYTE* p() { return buf.data() + kGuard; }
    // Looks at the guards only, since the payload may change freely. With an empty payload the two
    // guards touch, so every write is a stray one.
    bool intact() const
    {
        for (size_t i = 0; i < kGuard; ++i)
            if (buf[i] != kFence || buf[kGuard + n + i] != kFence)
                return false;
        return true;
    }
};

// bits points into mem, so a copy of this struct would still point into the first one's buffer.
struct RawImage {
    Fenced mem;
    LONG w = 0, h = 0, stride = 0;
    RECT bounds = {};
    BYTE* bits = nullptr;
    void make(std::mt19937& rng, int px)
    {
        // -3 to 26. The cast comes before the subtraction, because rng() is unsigned and would
        // wrap instead of going negative.
        w = (LONG)(rng() % 30) - 3;
        h = (LONG)(rng() % 30) - 3;
        // Memory is sized with negative sides taken as 0, while bounds keeps the raw numbers, so
        // the operations meet inverted image rectangles.
        const LONG cw = w > 0 ? w : 0, ch = h > 0 ? h : 0;
        mem.resize((size_t)cw * ch * px);
        for (size_t i = 0; i < mem.n; ++i)
            mem.p()[i] = (BYTE)rng();
        // Overwrites the random bytes, which could form infinities or NaNs, with floats from -0.1
        // to 1.099.
        if (px == 16)  // floats in 0..1 and a few outside
            for (size_t i = 0; i + 4 <= mem.n; i += 4) {
                float f = (float)(rng() % 1200) / 1000.0f - 0.1f;
                memcpy(mem.p() + i, &f, 4);
            }
        bounds = RECT{0, 0, w, h};
        // An image without rows stays top-down, since the start of its last row would lie before
        // the buffer.
        const bool bottomUp = rng() % 2 && ch > 0;
        stride = bottomUp ? -cw * px : cw * px;
        // Bottom-up, bits points at the last row in memory and the negative stride walks back. At
        // 5 x 4 pixels of 4 bytes the stride is -20 and bits starts at byte 60, so the fourth row
        // is at byte 0.
        bits = bottomUp ? mem.p() + (size_t)(ch - 1) * cw * px : mem.p();
    }
};

// Coordinates mix huge values with ones near the image, so rectangles may miss it, cut its edges
// or cover it.
RECT randomRect(std::mt19937& rng)
{
    auto coord = [&]() -> LONG {
        switch (rng() % 8) {
        // Halving the limits keeps the differences in range: from INT_MIN / 2 to INT_MAX / 2 is
        // exactly INT_MAX, so a width still fits in a LONG.
        case 0: return INT_MIN / 2 + (LONG)(rng() % 100);
        case 1: return INT_MAX / 2 - (LONG)(rng() % 100);
        // -30 to 59, chosen six times in eight; images are at most 26 wide, so these often
        // straddle an edge.
        default: return (LONG)(rng() % 90) - 30;
        }
    };
    RECT r = {coord(), coord(), coord(), coord()};
    // Two in three are put in order; the rest keep the order drawn and may have left beyond right
    // or top beyond bottom.
    if (rng() % 3)
        r = RECT{r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
                 r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top};
    return r;
}

// A bitmap of a random type 16..32 and size (0 included) with fenced bits.
struct FencedDib {
    std::vector<BYTE> head;  // header and colour table
    Fenced bits;
    // A view into head, to be fetched again after head has been resized or assigned.
    BITMAPINFOHEADER* h() { return (BITMAPINFOHEADER*)head.data(); }
    int type = 0;
    // A wanted type of 0 means a random one. False means that the header could not be set up for
    // the type, and bits is then not sized.
    bool make(std::mt19937& rng, int wanted = 0)
    {
        type = wanted ? wanted : 16 + (int)(rng() % 17);
        const LONG w = (LONG)(rng() % 24) + 1, hh = (LONG)(rng() % 20) + 1;
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i)
            pal[i] = RGBQUAD{(BYTE)rng(), (BYTE)rng(), (BYTE)rng(), 0};
        head.assign(40 + 1024 + 12, 0);
        DWORD image = 0;
        // Only these three types are given a colour table; the others pass null and a count of 0.
        const int colours = type == 16 ? 2 : type == 23 ? 16 : type == 24 ? 256 : 0;
        if (FAILED(YqVideo_InitBitmapInfo(h(), type, w, hh, colours ? pal : nullptr, colours, &image)))
            return false;
        if (rng() % 10 == 0) {  // an empty bitmap
            // Exactly one side becomes 0: either the width here, or the height on the next line
            // when the width was kept.
            h()->biWidth = rng() % 2 ? 0 : h()->biWidth;
            h()->biHeight = h()->biWidth ? 0 : h()->biHeight;
        }
        // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, rounded up to 4
        // units or 16 bytes. It is worked out after the sides may have been zeroed, so an empty
        // bitmap gets no payload at all.
        const LONG pitch = (LONG)((((LONGLONG)h()->biBitCount * h()->biWidth + 31) / 32) * 4);
        bits.resize((size_t)pitch * (h()->biHeight > 0 ? h()->biHeight : 0));
        for (size_t i = 0; i < bits.n; ++i)
            bits.p()[i] = (BYTE)rng();
        // These two types hold floats, so they get values from 0 to 1 in place of arbitrary bit
        // patterns.
        if (type == 22 || type == 32)
            for (size_t i = 0; i + 4 <= bits.n; i += 4) {
                float f = (float)(rng() % 1000) / 999.0f;
                memcpy(bits.p() + i, &f, 4);
            }
        return true;
    }
};

// One call in five gives null, so that operations are also run without a rectangle. Otherwise the
// result points at the caller's r, which has to live as long as it is used.
const RECT* maybe(std::mt19937& rng, RECT& r)
{
    if (rng() % 5 == 0)
        return nullptr;
    r = randomRect(rng);
    return &r;
}

}  // namespace

TEST(ImageGuards, RawOperationsStayInsideTheirBuffers)
{
    // A fixed seed gives the same sequence in every run, so a trial number in a failure can be
    // reproduced. Adding or removing a rng() call changes everything drawn after it.
    std::mt19937 rng(20261219);
    BYTE lut8[256];
    std::vector<WORD> lut16(65536);
    for (int i = 0; i < 256; ++i)
        lut8[i] = (BYTE)(255 - i);
    for (size_t i = 0; i < lut16.size(); ++i)
        lut16[i] = (WORD)i;
    const int kernel[9] = {1, -2, 1, 2, 5, 2, 1, -2, 1};
    const double colour[4] = {0.3, 0.6, 0.9, 0.5}, matte[3] = {0.1, 0.2, 0.3};
    for (int trial = 0; trial < 1000; ++trial) {
        // One pixel size for both images, since each call takes a single px for source and
        // destination.
        const int px = rng() % 2 ? 4 : 16;
        RawImage d, s;
        d.make(rng, px);
        s.make(rng, px);
        RECT dr, sr;
        const RECT* pd = maybe(rng, dr);
        // Half the trials use the very same rectangle, null included, for both images; the others
        // draw a separate one.
        const RECT* ps = rng() % 2 ? pd : maybe(rng, sr);
        const BYTE* sb = s.bits;
        int ch = (int)(rng() % 4);
        // The calls run one after another on the same destination, so each starts from what the
        // last one left. The fences are looked at once per trial: a failure names the trial, not
        // the operation.
        YqDibCopyUnscaled(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDibOver(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px, trial % 2 ? matte : nullptr);
        YqDibUnder(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDibAbsoluteAlphaValueBlend(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px, 0.4);
        YqDibRelativeAlphaValueBlend(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px, 1.7);
        YqDibBlendWithColor(d.bits, &d.bounds, d.stride, pd, px, colour);
        // The table and the flag after it must change together: two trials in three pass the
        // 256-byte table with true, the others the 65536-word table with false.
        YqDibSingleLUT(d.bits, &d.bounds, d.stride, pd, px, trial % 3 ? (const void*)lut8 : lut16.data(), trial % 3 != 0, TRUE);
        YqDibPerChannelLUT(d.bits, &d.bounds, d.stride, pd, px, lut8, nullptr, lut8, lut8, TRUE);
        YqDibChannelSet(d.bits, &d.bounds, d.stride, pd, px, ch, 0.25);
        // 3 - ch pairs channel 0 with 3 and 1 with 2, so source and destination channels always
        // differ.
        YqDibChannelCopyUnscaled(d.bits, &d.bounds, d.stride, pd, ch, sb, &s.bounds, s.stride, ps, 3 - ch, px);
        // Runs from -0.1 to 1.1, a little beyond 0 to 1 on both sides.
        YqDibChannelBlur(d.bits, &d.bounds, d.stride, pd, ch, sb, &s.bounds, s.stride, ps, ch, px, (rng() % 13) / 10.0 - 0.1);
        YqDibBlur(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDibGaussianBlur(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, (rng() % 9) - 2.0, px);
        YqDibGaussianChannelBlur(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, 1.5, ch, px);
        YqDib3x3Convolution(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px, kernel, 3);
        YqPixelate(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDibCopyBiCubic(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDownSample(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDibDesaturate(d.bits, &d.bounds, d.stride, pd, px, trial % 2);
        // Every seventh trial passes an offset of 1e12, far beyond what a LONG can hold; otherwise
        // both offsets lie between -20 and 19.9.
        YqDibAccumulate(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, 3, 0.7,
                        (rng() % 400) / 10.0 - 20.0, trial % 7 == 0 ? 1e12 : (rng() % 400) / 10.0 - 20.0, px);
        YqDibBiLevelDither(d.bits, &d.bounds, d.stride, pd, sb, &s.bounds, s.stride, ps, px);
        YqDibSetUnscaled(d.bits, &d.bounds, d.stride, pd, px, 0.1, 0.2, 0.3, 0.4);
        ASSERT_TRUE(d.mem.intact()) << "trial " << trial;
        // The source is fenced too, although it is passed as const.
        ASSERT_TRUE(s.mem.intact()) << "trial " << trial;
        // The line on 4-byte pixels, ends anywhere.
        Fenced line((size_t)(d.w > 0 ? d.w : 0) * (d.h > 0 ? d.h : 0) * 4);
        // Negative sides become 0 here, in step with the size of the line's buffer, which always
        // has 4 bytes per pixel whatever px is.
        const int size[2] = {d.w > 0 ? d.w : 0, d.h > 0 ? d.h : 0};
        const BYTE white[4] = {255, 255, 255, 255};
        RECT e = randomRect(rng);
        // Two of the four coordinates are divided by 1024: the huge ones shrink to about a
        // million, the ordinary ones to 0. The other two stay as drawn, so a line can be extremely
        // long and steep.
        YqAntiAliasedLine_Float(line.p(), size, (UINT)(size[0] * 4), e.left / 1024, e.top, e.right, e.bottom / 1024,
                                (float)(rng() % 80) / 4.0f, white);
        ASSERT_TRUE(line.intact()) << "line, trial " << trial;
    }
}

TEST(ImageGuards, BitmapOperationsStayInsideTheirBuffers)
{
    std::mt19937 rng(1219);
    std::vector<WORD> lut16(65536);
    for (size_t i = 0; i < lut16.size(); ++i)
        lut16[i] = (WORD)(65535 - i);
    std::vector<BYTE> t8(256);
    std::vector<WORD> t16(65536);
    YqBuildGammaTables(t8.data(), t16.data(), 1.3);
    // Six histograms of 65536 counters in one block; the call below gets the start of each.
    std::vector<DWORD> hist(6 * 65536);
    // 25 weights are enough for the largest kernel drawn below, 5 x 5.
    const float weights[25] = {1, 2, 3, 2, 1, 0, 1, 0, 1, 0, 1, 1, 4, 1, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 1};
    int ran = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        FencedDib d, s;
        if (!d.make(rng) || !s.make(rng))
            continue;
        ++ran;
        RECT dr, sr;
        const RECT* pd = maybe(rng, dr);
        const RECT* ps = maybe(rng, sr);
        // The low nine bits are random; half the trials also set 0xF000 and a random byte above
        // it, as in 0x5CF0A3. Calls given mode & 0x1FF see the low nine bits only.
        const DWORD mode = (DWORD)(rng() % 0x200) | (rng() % 2 ? 0xF000 | ((rng() % 256) << 16) : 0);
        BITMAPINFOHEADER* dh = d.h();
        BITMAPINFOHEADER* sh = s.h();
        YqDibGammaCorrect(dh, d.bits.p(), pd, nullptr, t8.data(), t16.data(), mode & 0x1FF);
        YqDibApplyTransferFunc_YQRGBAFLOAT(dh, d.bits.p(), pd, nullptr, (int)(rng() % 6), 2.2, trial % 2);
        YqDibLinearize_YQRGBAFLOAT_From_RGBA(dh, d.bits.p(), pd, nullptr, sh, s.bits.p(), ps, nullptr, 2, 1.0);
        YqDibChannelLUT(dh, d.bits.p(), pd, nullptr, nullptr, nullptr, nullptr);
        YqDibLUT(dh, d.bits.p(), pd, nullptr, lut16.data(), 0);
        YqDibHistogram(sh, s.bits.p(), ps, nullptr, &hist[0], &hist[65536], &hist[2 * 65536], &hist[3 * 65536],
                       &hist[4 * 65536], &hist[5 * 65536]);
        YqDibIsolateChannel(dh, d.bits.p(), pd, nullptr, (int)(rng() % 4), (int)(rng() % 2), mode & 0x1FF);
        // Centres from -10 to 29 may lie outside the image, the angle covers about a full turn,
        // and the two random factors after it include 0.
        tYQROTATEPARAMS rp = {(LONG)(rng() % 40) - 10, (LONG)(rng() % 40) - 10, (LONG)(rng() % 40) - 10,
                              (LONG)(rng() % 40) - 10, (float)(rng() % 628) / 100.0f, (float)(rng() % 300) / 100.0f,
                              (float)(rng() % 300) / 100.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, (LONG)(rng() % 2)};
        YqDibRotate(dh, d.bits.p(), pd, nullptr, sh, s.bits.p(), ps, nullptr, &rp, mode);
        // Takes over centres, angle and edge setting from rp, so both rotations of a trial work on
        // the same placement.
        tYQPERSPROTATEPARAMS pp = {rp.nDstCenterX, rp.nDstCenterY, rp.nSrcCenterX, rp.nSrcCenterY,
                                   (LONG)(rng() % 30), (LONG)(rng() % 30), rp.fAngle,
                                   (float)(rng() % 300) / 100.0f, (float)(rng() % 300) / 100.0f, rp.fScaleXNum,
                                   rp.fScaleY, 1.0f, 0.2f, 0.4f, 0.6f, 1.0f, rp.fSoftEdges};
        YqDibPerspRotate(dh, d.bits.p(), pd, nullptr, sh, s.bits.p(), ps, nullptr, &pp, mode);
        // Cleared first, so the fields not set below are 0 and not leftovers.
        tYQBLENDPARAMS bp = {};
        bp.eMode = (LONG)(rng() % 21);
        bp.fRed = 0.5f; bp.fGreen = 0.2f; bp.fAlpha = 1.0f; bp.fFactor1 = 0.1f; bp.fFactor2 = 0.6f; bp.fFactor3 = 0.3f;
        bp.eKind = rng() % 3 == 0 ? 1 : 0;
        bp.dKeyGreen = 1.0;
        bp.dSoftness = (rng() % 40) / 10.0;
        bp.eKeyKind = (LONG)(rng() % 5);
        bp.fKeepColor = (LONG)(rng() % 2);
        bp.fShowMask = (LONG)(rng() % 2);
        bp.dMaskFactor1 = 0.2;
        YqDibBlend(dh, d.bits.p(), pd, nullptr, sh, s.bits.p(), ps, nullptr, &bp, mode);
        // Width and height are drawn separately, so kernels may be oblong or have even sides.
        const int kw = 1 + (int)(rng() % 5), kh = 1 + (int)(rng() % 5);
        YqDibAreaProcess(dh, d.bits.p(), pd, nullptr, sh, s.bits.p(), ps, nullptr, kw, kh, weights, 0.1f, 2.0f,
                         (int)(rng() % 5), mode & 0x1FF);
        // Spectrum planes of 32 x 32 of the image's class.
        const bool colour = s.type >= 23;
        FencedDib re, im;
        re.make(rng, colour ? 32 : 22);
        // The imaginary plane copies the real one's header and gets as many bytes, so the two
        // agree in size and type while each has its own fences.
        im.head = re.head;
        im.bits.resize(re.bits.n);
        if (re.h()->biWidth == 32 && re.h()->biHeight == 32 && trial % 4 == 0) {
            YqDibFFT(sh, s.bits.p(), ps, re.h(), re.bits.p(), im.h(), im.bits.p(), TRUE, 0x13);
            YqDibFFT(sh, s.bits.p(), ps, re.h(), re.bits.p(), im.h(), im.bits.p(), FALSE, 0x13);
        }
        YqDibFFT(sh, s.bits.p(), ps, re.h(), re.bits.p(), im.h(), im.bits.p(), trial % 2, 0x13);
        YqDibLogConvertFFT(dh, d.bits.p(), pd, re.h(), re.bits.p(), ps, 0x13);
        // The types are printed because they decide the pixel layout, which the trial number alone
        // does not show.
        ASSERT_TRUE(d.bits.intact()) << "trial " << trial << " types " << d.type << " " << s.type;
        ASSERT_TRUE(s.bits.intact()) << "trial " << trial;
        ASSERT_TRUE(re.bits.intact() && im.bits.intact()) << "trial " << trial;
    }
    // Trials whose bitmaps could not be made are skipped without an error; this makes sure that
    // there were none.
    EXPECT_EQ(ran, 1000);
}
