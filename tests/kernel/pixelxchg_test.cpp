// The pixel exchange record: selection, fetch and store of every pixel type,
// sampling between pixels.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <memory>
#include "talunk.h"
#include "../../kernel/image/dibshape.h"

namespace {

using talunk::image::XchgRecord;

// The destination type comes before the source type. The check is an EXPECT because gtest's ASSERT
// only works in functions returning void; the record is returned after a refused call too, so that
// the caller can look at what was left in it.
std::unique_ptr<XchgRecord> prepared(int dst, int src, DWORD mode, const tYQCOMPOSEPARAMS* c = nullptr,
                                     HRESULT expect = S_OK)
{
    std::unique_ptr<XchgRecord> r(new XchgRecord);
    EXPECT_EQ(DibPrepareXchgParam(dst, src, mode, r.get(), c), expect);
    return r;
}

// Compares the bytes of the parameter part of the record, so a pointer or mode left behind by a
// refused call shows up.
bool allZero(const tYQDIBXCHGPARAMS& r)
{
    const BYTE* p = (const BYTE*)&r;
    for (size_t i = 0; i < sizeof(r); ++i)
        if (p[i])
            return false;
    return true;
}

// Fetches a single pixel through a fresh record, so no position or mode carries over from one call
// to the next. The pixel is returned by value and outlives the record.
tYQPIXEL64 fetchOne(int type, DWORD mode, const void* bytes, int bit = 0)
{
    auto r = prepared(type, type, mode);
    r->pbSrc = (BYTE*)bytes;
    r->nSrcBit = bit;
    r->pfnFetch(r.get());
    return r->pixA;
}

}  // namespace

TEST(PixelXchg, SelectionAndModeWord)
{
    // 15 and 33 are the nearest values outside the range 16 to 32 that the next loop goes through.
    for (int bad : {0, 15, 33}) {
        auto a = prepared(bad, 27, 0, nullptr, E_INVALIDARG);
        EXPECT_TRUE(allZero(*a));
        auto b = prepared(27, bad, 0, nullptr, E_INVALIDARG);
        EXPECT_TRUE(allZero(*b));
    }
    for (int t = 16; t <= 32; ++t) {
        auto r = prepared(t, 27, 0);
        // The source stays type 27, so the destination alone decides here: for any type but these
        // four, bit 0x10 is switched on although the caller passed 0.
        bool has8 = t == 24 || t == 27 || t == 28 || t == 29;
        EXPECT_EQ((r->fdwMode & 0x10) != 0, !has8) << t;
        EXPECT_NE(r->pfnFetch, nullptr);
        EXPECT_NE(r->pfnStore4, nullptr);
        EXPECT_EQ(r->pfnCompose, nullptr);
    }
    // A requested 0x10 is kept even where the pair of types does not need it.
    EXPECT_EQ(prepared(27, 27, 0x10)->fdwMode, 0x10u);
    EXPECT_EQ(prepared(27, 27, 0)->fdwMode, 0u);
    // Mode 3 is rewritten to 0x1E0, with or without 0x80, while 0x205 passes through unchanged.
    // With destination type 25 it only gains the 0x10: 0x205 becomes 0x215.
    EXPECT_EQ(prepared(27, 27, 3)->fdwMode, 0x1E0u);
    EXPECT_EQ(prepared(27, 27, 0x83)->fdwMode, 0x1E0u);
    EXPECT_EQ(prepared(27, 27, 0x205)->fdwMode, 0x205u);
    EXPECT_EQ(prepared(25, 27, 0x205)->fdwMode, 0x215u);
    // Bits 16 to 23 of the mode end up in bModeHigh.
    EXPECT_EQ(prepared(27, 27, 0xAB0000)->bModeHigh, 0xAB);
    tYQCOMPOSEPARAMS c = {};
    c.eOp = 20;
    prepared(27, 27, 0, &c, E_NOTIMPL);
    c.eOp = -1;
    prepared(27, 27, 0, &c, E_NOTIMPL);
    c.eOp = 4;
    auto k = prepared(27, 27, 0, &c);
    EXPECT_NE(k->pfnKeyMask, nullptr);
    c.eOp = 3;
    EXPECT_EQ(prepared(27, 27, 0, &c)->pfnKeyMask, nullptr);
}

TEST(PixelXchg, FetchAndStoreEdgeCases)
{
    // One-bit fetch at bit 7 reads the lowest bit and moves to the next byte.
    BYTE bitsb[2] = {0x01, 0x00};
    auto r = prepared(17, 17, 0x10);
    r->pbSrc = bitsb;
    r->nSrcBit = 7;
    r->pfnFetch(r.get());
    EXPECT_EQ(r->pixA.r, 65535);
    EXPECT_EQ(r->pbSrc, bitsb + 1);
    EXPECT_EQ(r->nSrcBit, 0);

    BYTE grey = 255;
    // With 0x10 alone a byte is scaled by 256, so 255 gives 255 * 256 = 65280; adding 0x20
    // stretches it to the full 65535. The loop below checks that either form is stored back as
    // 255.
    EXPECT_EQ(fetchOne(20, 0x10, &grey).g, 65280);
    EXPECT_EQ(fetchOne(20, 0x30, &grey).g, 65535);
    for (DWORD mode : {0x10u, 0x30u}) {
        BYTE out = 0;
        auto s = prepared(20, 20, mode);
        s->pixA = fetchOne(20, mode, &grey);
        s->pbDst = &out;
        s->pfnStore(s.get());
        EXPECT_EQ(out, 255);
    }

    // A full 5-bit channel is 31 * 2048 = 63488 in this mode, not 65535.
    WORD w = 0x7FFF;
    tYQPIXEL64 p = fetchOne(25, 0x10, &w);
    EXPECT_EQ(p.r, 63488);
    EXPECT_EQ(p.b, 63488);
    WORD w15 = 0xFFFF;
    p = fetchOne(25, 0x10, &w15);
    EXPECT_EQ(p.g, 63488);
    // Starts with all bits set, so 0x7FFF proves that the store clears the unused top bit and does
    // not merely leave it alone.
    WORD back = 0xFFFF;
    auto s = prepared(25, 25, 0x10);
    s->pixA = p;
    s->pbDst = (BYTE*)&back;
    s->pfnStore(s.get());
    EXPECT_EQ(back, 0x7FFF);

    // Values outside 0 to 1 are clamped, and a NaN becomes 0. NaN needs a case of its own because
    // it fails every ordered comparison, and converting it to an integer is undefined in C++.
    float f[4] = {1.5f, -0.25f, NAN, 1.0f};
    p = fetchOne(32, 0x10, f);
    EXPECT_EQ(p.b, 65535);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.a, 65535);
    float fo[4];
    auto sf = prepared(32, 32, 0x10);
    sf->pixA = {65535, 0, 65535, 65535};
    sf->pbDst = (BYTE*)fo;
    sf->pfnStore(sf.get());
    EXPECT_EQ(fo[0], 1.0f);
    EXPECT_EQ(fo[1], 0.0f);

    // B + G + R = 98303: set through the single store, clear through the run.
    BYTE one = 0, run = 0;
    // Half of the largest sum, 3 * 65535 = 196605, is 98302.5, so 98303 lies just above the
    // middle, where the two store functions differ.
    auto sb = prepared(17, 17, 0x10);
    sb->pixA = {32767, 32768, 32768, 0};
    sb->pbDst = &one;
    sb->pfnStore(sb.get());
    EXPECT_EQ(one, 0x80);
    sb->pixB = sb->pixC = sb->pixD = sb->pixA;
    sb->pbDst = &run;
    // A single store moves the bit position on, so it is set back for the run to begin at the top
    // bit.
    sb->nDstBit = 0;
    sb->pfnStore4(sb.get());
    EXPECT_EQ(run, 0x00);

    // The top two bits hold alpha 1 out of 3, which scales to 65535 / 3 = 21845; the store below
    // has to turn that into 1 again.
    DWORD d = 0x40000000u;
    EXPECT_EQ(fetchOne(30, 0x10, &d).a, 21845);
    DWORD dout = 0;
    auto s30 = prepared(30, 30, 0x10);
    s30->pixA = {0, 0, 0, 21845};
    s30->pbDst = (BYTE*)&dout;
    s30->pfnStore(s30.get());
    EXPECT_EQ(dout >> 30, 1u);

    // Two-bit grey store at bit 6 writes the lowest two bits and moves on.
    BYTE two[2] = {0xF0, 0};
    auto s18 = prepared(18, 18, 0x10);
    s18->pixA = {65535, 65535, 65535, 65535};
    s18->pbDst = two;
    s18->nDstBit = 6;
    s18->pfnStore(s18.get());
    EXPECT_EQ(two[0], 0xF3);
    EXPECT_EQ(s18->pbDst, two + 1);
    EXPECT_EQ(s18->nDstBit, 0);

    // One-bit run of four from bit 5 ends in the next byte at bit 1.
    BYTE ones[2] = {0x07, 0x80};
    auto f17 = prepared(17, 17, 0x10);
    f17->pbSrc = ones;
    f17->nSrcBit = 5;
    f17->pfnFetch4(f17.get());
    EXPECT_EQ(f17->pixD.r, 65535);
    EXPECT_EQ(f17->pbSrc, ones + 1);
    EXPECT_EQ(f17->nSrcBit, 1);
}

// Every value of each type fetched to 16 bits and stored back is unchanged.
TEST(PixelXchg, SameTypeRoundTripIsExact)
{
    // The float types 22 and 32 are not in the list: arbitrary bytes would give floats outside 0
    // to 1, and the clamping shown above for type 32 rules out an exact round trip.
    const int types[] = {17, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    for (int t : types) {
        BYTE bitsPer[4];
        const int bpp = YqGetPixelBitsPerChannel(t, bitsPer);
        BYTE src[512], dst[512];
        for (int i = 0; i < 512; ++i)
            src[i] = (BYTE)(i * 37 + (i >> 3) * 11);
        // The odd bytes hold the top bit of each 16-bit pixel, which type 25 stores as 0; left
        // set, it would fail the comparison.
        if (t == 25)
            for (int i = 1; i < 512; i += 2)
                src[i] &= 0x7F;
        RGBQUAD pal[256];
        // Spreads the index over three bits of blue, three of green and two of red, so no two
        // entries share a colour. With a duplicate, a colour could map back to a different index
        // than it came from.
        for (int i = 0; i < 256; ++i)
            pal[i] = {(BYTE)((i & 7) << 5), (BYTE)(((i >> 3) & 7) << 5), (BYTE)((i >> 6) << 6), 0};
        BYTE* inv = nullptr;
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD q[256];
        } hp = {};
        hp.h.biSize = 40;
        hp.h.biClrUsed = t == 23 ? 16 : 256;
        memcpy(hp.q, pal, sizeof(pal));
        for (int mode : {0x10, 0x30, 0}) {
            auto r = prepared(t, t, (DWORD)mode);
            // Indexed types need both directions: the colour table turns an index into a colour
            // for the fetch, the inverse map turns the colour back into an index for the store.
            if (t == 23 || t == 24) {
                ASSERT_EQ(YqDibCreateColorQuantizer(&inv, &hp.h), S_OK);
                talunk::image::setSourceColourTable(r.get(), pal, (int)hp.h.biClrUsed);
                r->pInverseMap = inv;
            }
            memset(dst, 0, sizeof(dst));
            r->pbSrc = src;
            r->pbDst = dst;
            // Only whole runs of four pixels are handled. For type 27 that is 512 * 8 / 24 / 4 =
            // 42 runs or 504 bytes, and the comparison stops there too, since the last 8 bytes are
            // never written.
            const int runs = 512 * 8 / bpp / 4;
            for (int i = 0; i < runs; ++i) {
                r->pfnFetch4(r.get());
                r->pfnStore4(r.get());
            }
            EXPECT_EQ(memcmp(src, dst, (size_t)runs * 4 * bpp / 8), 0) << "type " << t << " mode " << mode;
            YqDibFreeColorQuantizer(inv);
            inv = nullptr;
        }
    }
}

TEST(PixelXchg, SamplingBetweenPixels)
{
    // Grey 16: x = y = 0 gives P00; x = 16384 gives P10; halfway 32767.
    WORD rows[2][2] = {{0, 65535}, {1000, 2000}};
    auto r = prepared(21, 21, 0x30);
    r->pbSrc = (BYTE*)rows[0];
    r->nSrcRowStep = 4;
    r->nFracX = 0;
    r->nFracY = 0;
    r->pfnFetchBilinear(r.get());
    EXPECT_EQ(r->pixA.g, 0);
    r->nFracX = 16384;
    r->pfnFetchBilinear(r.get());
    EXPECT_EQ(r->pixA.g, 65535);
    // Half of 65535 is 32767.5, and the fraction is dropped.
    r->nFracX = 8192;
    r->pfnFetchBilinear(r.get());
    EXPECT_EQ(r->pixA.g, 32767);
    r->nFracX = 0;
    r->nFracY = 8192;
    // Mixes only the pixel and the one below it: (0 + 1000) / 2 = 500. The source position stays
    // where it was.
    r->pfnFetchVertical(r.get());
    EXPECT_EQ(r->pixA.g, 500);
    EXPECT_EQ(r->pbSrc, (BYTE*)rows[0]);
    // With a row step of 0 the lower sample is the upper one again, so the fraction has no effect.
    r->nSrcRowStep = 0;
    r->pfnFetchVertical(r.get());
    EXPECT_EQ(r->pixA.g, 0);

    // A one-bit source at bit 7 takes its right neighbours from the next byte.
    BYTE b[4] = {0x00, 0x80, 0x00, 0x80};
    auto q = prepared(17, 17, 0x30);
    q->pbSrc = b;
    q->nSrcBit = 7;
    // The second row starts at b[2]. pixB is the top bit of b[1] and pixD the top bit of b[3],
    // each one byte past its left neighbour.
    q->nSrcRowStep = 2;
    q->pfnFetchQuad(q.get());
    EXPECT_EQ(q->pixA.r, 0);
    EXPECT_EQ(q->pixB.r, 65535);
    EXPECT_EQ(q->pixD.r, 65535);

    // 24-bit white samples as 65535 whatever the fractions.
    BYTE white[12];
    memset(white, 255, sizeof(white));
    auto w = prepared(31, 27, 0x30);
    w->pbSrc = white;
    w->nSrcRowStep = 6;
    // Uneven fractions would show any loss in the weights: if they did not add up to a whole,
    // white would come out below 65535.
    w->nFracX = 5000;
    w->nFracY = 12000;
    w->pfnFetchBilinear(w.get());
    EXPECT_EQ(w->pixA.r, 65535);
    EXPECT_EQ(w->pixA.a, 65535);

    // Without bit 0x20 the sampling slots hold the nearest fetch.
    BYTE two[6] = {10, 20, 30, 40, 50, 60};
    auto n = prepared(31, 27, 0x10);
    n->pbSrc = two;
    // This fraction is ignored: the blue of the first pixel arrives as 10 * 256, and the source
    // moves on by one 3-byte pixel, as in a plain fetch.
    n->nFracX = 8000;
    n->pfnFetchBilinear(n.get());
    EXPECT_EQ(n->pixA.b, 10 * 256);
    EXPECT_EQ(n->pbSrc, two + 3);

    // Every type: fractions 0 give P00 exactly.
    for (int t = 16; t <= 32; ++t) {
        // Two rows of 32 bytes, enough for two neighbouring pixels of the widest type, 32, at 16
        // bytes each.
        BYTE src[64];
        for (int i = 0; i < 64; ++i)
            src[i] = (BYTE)(i * 29 + 3);
        // Float sources get 16 even steps from 0 to 1, since the byte pattern could form NaN or
        // values out of range.
        if (t == 22 || t == 32) {
            float* fs = (float*)src;
            for (int i = 0; i < 16; ++i)
                fs[i] = (float)i / 15.0f;
        }
        RGBQUAD pal[256] = {};
        for (int i = 0; i < 256; ++i)
            pal[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i * 3), 0};
        auto s = prepared(31, t, 0x30);
        talunk::image::setSourceColourTable(s.get(), pal, 256);
        s->pbSrc = src;
        s->nSrcRowStep = 32;
        s->pfnFetchBilinear(s.get());
        tYQPIXEL64 bil = s->pixA;
        // Both fetches must start at the same pixel; the comparison then covers all four 16-bit
        // channels.
        s->pbSrc = src;
        s->pfnFetch(s.get());
        EXPECT_EQ(memcmp(&bil, &s->pixA, 8), 0) << "type " << t;
    }
}

// An indexed source whose colour table is shorter than its indices reads
// black for the missing entries instead of memory past the table.
TEST(PixelXchg, ShortPaletteReadsBlack)
{
    RGBQUAD two[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    auto r = prepared(31, 24, 0x10);
    talunk::image::setSourceColourTable(r.get(), two, 2);
    // Index 1 is the last entry present and gives red 60 * 256 = 15360. Index 200 lies past the
    // two entries, and its black is still opaque, with alpha 65535.
    BYTE idx[2] = {1, 200};
    r->pbSrc = idx;
    r->pfnFetch(r.get());
    EXPECT_EQ(r->pixA.r, 60 * 256);
    r->pfnFetch(r.get());
    EXPECT_EQ(r->pixA.r, 0);
    EXPECT_EQ(r->pixA.a, 65535);
}
