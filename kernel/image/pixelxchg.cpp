// pixelxchg.cpp - the pixel exchange record: preparation, and the fetch,
// store and sampling handlers of the 16-bit channel path.
#include <math.h>
#include <string.h>
#include "talunk/pixelxchg.h"
#include "xchgsel.h"

// The shared record ends with its last specified member: nothing of the
// kernel's own follows it (the padded colour table lives in XchgRecord).
static_assert(sizeof(tYQDIBXCHGPARAMS) ==
                  (offsetof(tYQDIBXCHGPARAMS, pMatteLut16) + sizeof(void*) + alignof(tYQDIBXCHGPARAMS) - 1) /
                      alignof(tYQDIBXCHGPARAMS) * alignof(tYQDIBXCHGPARAMS),
              "exchange record layout");
// The 24 bytes are three 8-byte pixels, so A to D lie in a row and the handlers for four pixels
// can index them as one array.
static_assert(offsetof(tYQDIBXCHGPARAMS, pixD) == offsetof(tYQDIBXCHGPARAMS, pixA) + 24,
              "working pixels are consecutive");

namespace talunk::image {
namespace {

// Repeats the bit counts of typeBits as a compile-time function, so that the handler templates can
// select code with them. There is no range check, and both tables must change together.
constexpr int bitsOf(int t)
{
    return t <= 17 ? 1 : t == 18 ? 2 : (t == 19 || t == 23) ? 4 : (t == 20 || t == 24) ? 8
         : (t == 21 || t == 25 || t == 26) ? 16 : t == 27 ? 24 : t == 22 || t <= 30 ? 32 : t == 31 ? 64 : 128;
}
constexpr bool hasAlpha(int t) { return t == 28 || t == 29 || t == 30 || t == 31 || t == 32; }
constexpr bool isGrey(int t) { return t <= 22; }

// Two-bit levels are multiples of 21845, a third of 65535. They serve grey type 18 and the two-bit
// alpha of type 30.
const WORD kTwoBit[4] = {0, 21845, 43690, 65535};

// Moves a cursor by one pixel. Below 8 bits the position within the byte carries over: at 4 bits,
// bit 4 becomes 8, which is the next byte at bit 0. Wider pixels leave bit alone.
inline void advance(BYTE*& p, LONG& bit, int bpp)
{
    if (bpp < 8) {
        bit += bpp;
        p += bit >> 3;
        bit &= 7;
    } else {
        p += bpp >> 3;
    }
}

// These helpers copy bytes because a pixel pointer need not be aligned for the wider type.
inline WORD rd16(const BYTE* p) { WORD v; memcpy(&v, p, 2); return v; }
inline DWORD rd32(const BYTE* p) { DWORD v; memcpy(&v, p, 4); return v; }
inline float rdf(const BYTE* p) { float v; memcpy(&v, p, 4); return v; }
inline void wr16(BYTE* p, WORD v) { memcpy(p, &v, 2); }
inline void wr32(BYTE* p, DWORD v) { memcpy(p, &v, 4); }
inline void wrf(BYTE* p, float v) { memcpy(p, &v, 4); }

// f x 65535 clamped to 0..65535 (NaN gives 0), as a real.
inline double floatReal(float f)
{
    double v = (double)f * 65535.0;
    // NaN fails this comparison and takes the zero path, so the later cast to WORD has a value in
    // range.
    if (!(v > 0.0))
        return 0.0;
    return v > 65535.0 ? 65535.0 : v;
}
inline WORD floatChannel(float f) { return (WORD)floatReal(f); }

// The single-precision constant nearest to 1/65535.
const float kInv65535 = 1.0f / 65535.0f;

// Reads the sub-byte value of a pixel of bpp bits at bit position bit (0 = top).
inline unsigned subByte(const BYTE* p, int bit, int bpp)
{
    // At 4 bits, position 0 shifts by 4 and yields the high half of the byte, while position 4
    // shifts by 0 and yields the low half.
    return (unsigned)(*p >> (8 - bpp - bit)) & ((1u << bpp) - 1);
}

// Converts one source pixel to 16-bit channels; x257 selects the precise
// expansion of bytes.  Types without alpha get 65535.
template <int T>
inline void readPixel(const BYTE* p, int bit, const RGBQUAD* pal, bool x257, tYQPIXEL64& o)
{
    // 257 spreads a byte over the full range, so 255 becomes 65535; 256 only shifts it, giving
    // 65280. The high byte is the same in both cases, so an 8-bit store gets the original value
    // back.
    const unsigned mul = x257 ? 257 : 256;
    o.a = 65535;
    if constexpr (T == 16 || T == 17) {
        o.b = o.g = o.r = subByte(p, bit, 1) ? 65535 : 0;
    } else if constexpr (T == 18) {
        o.b = o.g = o.r = kTwoBit[subByte(p, bit, 2)];
    } else if constexpr (T == 19) {
        // 4369 is 65535 / 15, so the top level 15 reaches exactly 65535.
        o.b = o.g = o.r = (WORD)(subByte(p, bit, 4) * 4369);
    } else if constexpr (T == 20) {
        o.b = o.g = o.r = (WORD)(*p * mul);
    } else if constexpr (T == 21) {
        o.b = o.g = o.r = rd16(p);
    } else if constexpr (T == 22) {
        o.b = o.g = o.r = floatChannel(rdf(p));
    } else if constexpr (T == 23 || T == 24) {
        // Palette colours are shifted whatever x257 says, so a full entry reads as 65280. The
        // index is not checked here; the table must cover each value that the pixels can hold.
        unsigned i = T == 23 ? subByte(p, bit, 4) : *p;
        const RGBQUAD& q = pal[i];
        o.b = (WORD)(q.rgbBlue << 8);
        o.g = (WORD)(q.rgbGreen << 8);
        o.r = (WORD)(q.rgbRed << 8);
    } else if constexpr (T == 25) {
        WORD w = rd16(p);
        // Narrow channels move to the top of the word with zeros below, so a full 5-bit channel of
        // 31 reads as 63488. Bit 15 of this type is not read, and alpha stays 65535.
        o.b = (WORD)((w & 31) << 11);
        o.g = (WORD)(((w >> 5) & 31) << 11);
        o.r = (WORD)(((w >> 10) & 31) << 11);
    } else if constexpr (T == 26) {
        WORD w = rd16(p);
        o.b = (WORD)((w & 31) << 11);
        o.g = (WORD)(((w >> 5) & 63) << 10);
        o.r = (WORD)(w & 0xF800);
    } else if constexpr (T == 27) {
        o.b = (WORD)(p[0] * mul);
        o.g = (WORD)(p[1] * mul);
        o.r = (WORD)(p[2] * mul);
    } else if constexpr (T == 28 || T == 29) {
        o.b = (WORD)(p[0] * mul);
        o.g = (WORD)(p[1] * mul);
        o.r = (WORD)(p[2] * mul);
        o.a = (WORD)(p[3] * mul);
    } else if constexpr (T == 30) {
        DWORD d = rd32(p);
        o.b = (WORD)((d & 1023) << 6);
        o.g = (WORD)(((d >> 10) & 1023) << 6);
        o.r = (WORD)(((d >> 20) & 1023) << 6);
        // Alpha is expanded through the table, not shifted, so that the top value 3 is fully
        // opaque at 65535.
        o.a = kTwoBit[d >> 30];
    } else if constexpr (T == 31) {
        memcpy(&o, p, 8);
    } else {
        o.b = floatChannel(rdf(p));
        o.g = floatChannel(rdf(p + 4));
        o.r = floatChannel(rdf(p + 8));
        o.a = floatChannel(rdf(p + 12));
    }
}

// Writes 16-bit channels as one destination pixel.  run: the one-bit store
// of a run of four thresholds at 98304 instead of 98303.
template <int T>
inline void writePixel(BYTE* p, int bit, const BYTE* inv, const tYQPIXEL64& s, bool run)
{
    // Grey is the plain mean of the channels, and the divisors used on this sum include the factor
    // 3. The largest sum, 196605, gives 3 at two bits, 15 at four and 255 at eight, so no level
    // needs clamping.
    const unsigned S = (unsigned)s.b + s.g + s.r;
    if constexpr (T == 16 || T == 17 || T == 18 || T == 19) {
        constexpr int bpp = bitsOf(T);
        unsigned v;
        if constexpr (bpp == 1)
            v = S >= (run ? 98304u : 98303u) ? 1 : 0;
        else if constexpr (bpp == 2)
            v = S / 49152;
        else
            v = S / 12288;
        int sh = 8 - bpp - bit;
        // The mask limits the change to this pixel's bits, as neighbouring pixels share the byte.
        BYTE mask = (BYTE)(((1u << bpp) - 1) << sh);
        *p = (BYTE)((*p & ~mask) | ((v << sh) & mask));
    } else if constexpr (T == 20) {
        *p = (BYTE)(S / 768);
    } else if constexpr (T == 21) {
        wr16(p, (WORD)(S / 3));
    } else if constexpr (T == 22) {
        wrf(p, (float)(S / 3) * kInv65535);
    } else if constexpr (T == 23 || T == 24) {
        // The top five bits of each channel form a 15-bit index with red highest, so the map needs
        // 32768 entries. Only the palette types 23 and 24 use it; for other destinations the
        // pointer is not read.
        BYTE idx = inv[((s.r >> 11) << 10) | ((s.g >> 11) << 5) | (s.b >> 11)];
        if constexpr (T == 24) {
            *p = idx;
        } else {
            if (bit == 0)
                *p = (BYTE)((*p & 0x0F) | ((idx & 0x0F) << 4));
            else
                *p = (BYTE)((*p & 0xF0) | (idx & 0x0F));
        }
    } else if constexpr (T == 25) {
        wr16(p, (WORD)((((s.r >> 11) << 10) | ((s.g >> 11) << 5) | (s.b >> 11)) & 0x7FFF));
    } else if constexpr (T == 26) {
        wr16(p, (WORD)((s.r & 0xF800) | ((s.g >> 10) << 5) | (s.b >> 11)));
    } else if constexpr (T == 27) {
        p[0] = (BYTE)(s.b >> 8);
        p[1] = (BYTE)(s.g >> 8);
        p[2] = (BYTE)(s.r >> 8);
    } else if constexpr (T == 28 || T == 29) {
        p[0] = (BYTE)(s.b >> 8);
        p[1] = (BYTE)(s.g >> 8);
        p[2] = (BYTE)(s.r >> 8);
        p[3] = (BYTE)(s.a >> 8);
    } else if constexpr (T == 30) {
        // Alpha keeps its top two bits, which undoes the expansion in readPixel: 43690 >> 14 is 2
        // again.
        wr32(p, ((DWORD)(s.r >> 6) << 20) | ((DWORD)(s.g >> 6) << 10) | (DWORD)(s.b >> 6) |
                    ((DWORD)(s.a >> 14) << 30));
    } else if constexpr (T == 31) {
        memcpy(p, &s, 8);
    } else {
        wrf(p, s.b * kInv65535);
        wrf(p + 4, s.g * kInv65535);
        wrf(p + 8, s.r * kInv65535);
        wrf(p + 12, s.a * kInv65535);
    }
}

template <int T, bool X257>
void YQAPI fetch1(tYQDIBXCHGPARAMS* r)
{
    // The pixel is converted at the cursor before the cursor moves, so repeated calls walk along a
    // row.
    readPixel<T>(r->pbSrc, r->nSrcBit, r->pSrcColors, X257, r->pixA);
    advance(r->pbSrc, r->nSrcBit, bitsOf(T));
}

template <int T, bool X257>
void YQAPI fetch4(tYQDIBXCHGPARAMS* r)
{
    // The four pixels land in pixA to pixD, where store4 picks them up in the same order.
    tYQPIXEL64* o = slots(r);
    for (int i = 0; i < 4; ++i) {
        readPixel<T>(r->pbSrc, r->nSrcBit, r->pSrcColors, X257, o[i]);
        advance(r->pbSrc, r->nSrcBit, bitsOf(T));
    }
}

template <int T>
void YQAPI store1(tYQDIBXCHGPARAMS* r)
{
    // A single store passes false and store4 passes true, so a one-bit pixel whose sum is exactly
    // 98303 comes out set here and clear in a run.
    writePixel<T>(r->pbDst, r->nDstBit, r->pInverseMap, r->pixA, false);
    advance(r->pbDst, r->nDstBit, bitsOf(T));
}

template <int T>
void YQAPI store4(tYQDIBXCHGPARAMS* r)
{
    const tYQPIXEL64* s = slots(r);
    for (int i = 0; i < 4; ++i) {
        writePixel<T>(r->pbDst, r->nDstBit, r->pInverseMap, s[i], true);
        advance(r->pbDst, r->nDstBit, bitsOf(T));
    }
}

// One sample for the interpolating handlers: channels as unsigned values with
// the x257 expansion; the grey float type also keeps its clamped real.
struct Sample {
    unsigned c[4];
    double real;
};

template <int T>
inline void readSample(const BYTE* p, int bit, const RGBQUAD* pal, Sample& s)
{
    tYQPIXEL64 px;
    // Interpolation uses the x257 expansion, so a full byte sample counts as 65535.
    readPixel<T>(p, bit, pal, true, px);
    s.c[0] = px.b; s.c[1] = px.g; s.c[2] = px.r; s.c[3] = px.a;
    if constexpr (T == 22)
        s.real = floatReal(rdf(p));
}

// The four samples P00, P10, P01, P11 around the cursor.
template <int T>
inline void readQuad(const tYQDIBXCHGPARAMS* r, Sample q[4])
{
    const BYTE* p = r->pbSrc;
    LONG bit = r->nSrcBit;
    // The right neighbour is found with a copy of the cursor, so the record itself does not move.
    // That neighbour and both pixels in the row nSrcRowStep away are read even when the fractions
    // are 0, so they must exist.
    BYTE* pr = (BYTE*)p;
    LONG br = bit;
    advance(pr, br, bitsOf(T));
    const BYTE* lower = p + r->nSrcRowStep;
    readSample<T>(p, bit, r->pSrcColors, q[0]);
    readSample<T>(pr, br, r->pSrcColors, q[1]);
    readSample<T>(lower, bit, r->pSrcColors, q[2]);
    readSample<T>(pr + r->nSrcRowStep, br, r->pSrcColors, q[3]);
}

}  // namespace

// Bilinear weights of the 16-bit path.  The three truncated quotients for
// P10, P01 and P11 leave the remainder to P00, so that the weights always
// sum to 16384: a uniform picture samples to its own value at any fraction.
void bilinearWeights16(LONG x, LONG y, unsigned w[4])
{
    // Fractions run from 0 to 16384. At 8192 for both, each weight is 4096; at 1 for both, the
    // three quotients truncate to 0 and P00 gets the whole 16384.
    w[1] = (unsigned)((x * (16384 - y)) / 16384);
    w[2] = (unsigned)(((16384 - x) * y) / 16384);
    w[3] = (unsigned)((x * y) / 16384);
    w[0] = 16384 - w[1] - w[2] - w[3];
}

namespace {

template <int T>
inline void putGreyOrColour(tYQPIXEL64& o, const unsigned c[4])
{
    // Grey types read c[0] only. The float branches of bilinear16 and vertical16 rely on this, as
    // they leave the other three values unset.
    if constexpr (isGrey(T)) {
        o.b = o.g = o.r = (WORD)c[0];
        o.a = 65535;
    } else {
        o.b = (WORD)c[0];
        o.g = (WORD)c[1];
        o.r = (WORD)c[2];
        o.a = hasAlpha(T) ? (WORD)c[3] : 65535;
    }
}

template <int T>
void YQAPI bilinear16(tYQDIBXCHGPARAMS* r)
{
    Sample q[4];
    readQuad<T>(r, q);
    unsigned w[4];
    bilinearWeights16(r->nFracX, r->nFracY, w);
    unsigned c[4];
    if constexpr (T == 22) {
        // Float grey is weighted on the clamped reals and truncated once at the end, so the
        // fractions of the single samples still count.
        double v = (w[0] * q[0].real + w[1] * q[1].real + w[2] * q[2].real + w[3] * q[3].real) / 16384.0;
        c[0] = (unsigned)v;
    } else {
        // The weights add up to 16384, so the sum stays at or below 65535 x 16384, which fits in
        // 32 bits.
        for (int k = 0; k < 4; ++k)
            c[k] = (w[0] * q[0].c[k] + w[1] * q[1].c[k] + w[2] * q[2].c[k] + w[3] * q[3].c[k]) >> 14;
    }
    putGreyOrColour<T>(r->pixA, c);
}

template <int T>
void YQAPI vertical16(tYQDIBXCHGPARAMS* r)
{
    Sample s0, s1;
    readSample<T>(r->pbSrc, r->nSrcBit, r->pSrcColors, s0);
    readSample<T>(r->pbSrc + r->nSrcRowStep, r->nSrcBit, r->pSrcColors, s1);
    // The fraction must lie in 0 to 16384, since 16384 - y is unsigned and would wrap above that.
    // The lower row is read even when it is 0.
    const unsigned y = (unsigned)r->nFracY;
    unsigned c[4];
    if constexpr (T == 22) {
        c[0] = (unsigned)((s0.real * (16384 - y) + s1.real * y) / 16384.0);
    } else {
        for (int k = 0; k < 4; ++k)
            c[k] = (s0.c[k] * (16384 - y) + s1.c[k] * y) / 16384;
    }
    putGreyOrColour<T>(r->pixA, c);
}

// Hands out the four neighbours without weighting them, as P00, P10, P01 and P11 in pixA to pixD.
template <int T>
void YQAPI quad16(tYQDIBXCHGPARAMS* r)
{
    Sample q[4];
    readQuad<T>(r, q);
    tYQPIXEL64* o = slots(r);
    for (int i = 0; i < 4; ++i)
        putGreyOrColour<T>(o[i], q[i].c);
    // For these types the cursor ends one row step further on; type 31 and the types below 25
    // leave it in place.
    if constexpr (T >= 25 && T != 31)
        r->pbSrc += r->nSrcRowStep;
}

template <int T>
void fill16(bool precise, FetchSlots& f, StoreSlots& s)
{
    f.fetch = precise ? fetch1<T, true> : fetch1<T, false>;
    f.fetch4 = precise ? fetch4<T, true> : fetch4<T, false>;
    // Without precise mode the sampling slots hold the plain fetch, which ignores the fractions
    // and advances the cursor. bilinear16 and vertical16 leave the cursor where it is.
    f.bilinear = f.area = precise ? bilinear16<T> : fetch1<T, false>;
    f.vertical = precise ? vertical16<T> : fetch1<T, false>;
    f.quad = quad16<T>;
    s.store = store1<T>;
    s.store4 = store4<T>;
}

}  // namespace

// Fills the fetch and the store slots for one type. Types 16 and 17 share handlers, as do 28 and
// 29, because each pair is read and written alike. An unknown type gets empty slots.
void select16(int type, bool precise, FetchSlots& f, StoreSlots& s)
{
    switch (type) {
    case 16: case 17: fill16<17>(precise, f, s); break;
    case 18: fill16<18>(precise, f, s); break;
    case 19: fill16<19>(precise, f, s); break;
    case 20: fill16<20>(precise, f, s); break;
    case 21: fill16<21>(precise, f, s); break;
    case 22: fill16<22>(precise, f, s); break;
    case 23: fill16<23>(precise, f, s); break;
    case 24: fill16<24>(precise, f, s); break;
    case 25: fill16<25>(precise, f, s); break;
    case 26: fill16<26>(precise, f, s); break;
    case 27: fill16<27>(precise, f, s); break;
    case 28: case 29: fill16<29>(precise, f, s); break;
    case 30: fill16<30>(precise, f, s); break;
    case 31: fill16<31>(precise, f, s); break;
    case 32: fill16<32>(precise, f, s); break;
    default: f = FetchSlots(); s = StoreSlots(); break;
    }
}

}  // namespace talunk::image

using namespace talunk::image;

YQEXPORT HRESULT YQAPI DibPrepareXchgParam(int eDst, int eSrc, DWORD m, tYQDIBXCHGPARAMS* p,
                                           const tYQCOMPOSEPARAMS* pCompose)
{
    if (!p)
        return E_POINTER;
    // The whole record is cleared before the types are checked, so a refused call leaves no old
    // handlers behind. Cursors, colours and the inverse map are not set here and have to be filled
    // in after this call.
    memset(p, 0, sizeof(*p));
    if (eSrc < 16 || eSrc > 32 || eDst < 16 || eDst > 32)
        return E_INVALIDARG;
    auto has8 = [](int t) { return t == 24 || t == 27 || t == 28 || t == 29; };
    // The 8-bit path is open only when both ends are among these four types: 24 to 27 can use it,
    // while 24 to 31 goes through 16-bit channels.
    const bool path8 = has8(eSrc) && has8(eDst);
    static const DWORD presets[5] = {0, 0x180, 0x1C0, 0x1E0, 0x1F0};
    DWORD nib = m & 15;
    // Low values 1 to 4 are shorthand for a set of mode bits. They are replaced by the preset and
    // the bits kept by the mask remain: 0x10003 becomes 0x101E0. Other low values pass unchanged.
    if (nib >= 1 && nib <= 4)
        m = (m & 0x07FFF1F0) | presets[nib];
    // This comes after the preset, whose mask could otherwise drop the flag. A caller may also set
    // the flag itself to force 16-bit channels.
    if (!path8)
        m |= YQXCHG_16BIT;
    p->fdwMode = m;
    p->eSrcType = eSrc;
    p->eDstType = eDst;
    p->bModeHigh = (LONG)((m >> 16) & 0xFF);
    if (pCompose) {
        memcpy(&p->Compose, pCompose, sizeof(p->Compose));
        // The routines are chosen with the final mode, so that they work on the same path as the
        // handlers below. A failure here returns before any fetch or store handler is set.
        ComposeSlots c = {};
        // An operator index outside 0..19 has no routine.
        if (!selectCompose(pCompose->eOp, m, c) || !c.compose)
            return E_NOTIMPL;
        p->pfnCompose = c.compose;
        p->pfnCompose4 = c.compose4;
        p->pfnKeyMask = c.keyMask;
        p->pfnKeySample = c.keySample;
    }
    const bool precise = (m & YQXCHG_PRECISE) != 0;
    FetchSlots f = {};
    StoreSlots s = {}, unused = {};
    FetchSlots unusedF = {};
    // Each selector fills both groups for one type, so the source call keeps its fetch half and
    // the destination call its store half. Both must come from the same path, because they meet in
    // the working pixels.
    if (m & YQXCHG_16BIT) {
        select16(eSrc, precise, f, unused);
        select16(eDst, precise, unusedF, s);
    } else {
        select8(eSrc, precise, f, unused);
        select8(eDst, precise, unusedF, s);
    }
    p->pfnFetch = f.fetch;
    p->pfnFetchBilinear = f.bilinear;
    p->pfnFetchArea = f.area;
    p->pfnFetchVertical = f.vertical;
    p->pfnFetchQuad = f.quad;
    p->pfnFetch4 = f.fetch4;
    p->pfnStore = s.store;
    p->pfnStore4 = s.store4;
    return S_OK;
}

