// colorquantizer.cpp - the inverse colour map of a palette and the choice of
// a palette from the colours of a region.
#include <string.h>
#include <memory>
#include <vector>
#include "talunk/colorquantizer.h"
#include "talunk/pixelxchg.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// Maps colours to palette entries and picks palettes, both on a cube of 32768 cells with five bits
// each of red, green and blue. The inverse map is grown outward from the palette's own cells until
// the cube is full, so a lookup is a single index. Palette choice marks the cells a region uses,
// tries larger and larger boxes until their number fits the palette, then writes one colour per
// box. The finished map belongs to the caller, who gives it back through YqDibFreeColorQuantizer;
// it lives in a locked global block whose handle is found again from the pointer.
BYTE* allocLocked(size_t n, BYTE fill)
{
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!g)
        return nullptr;
    BYTE* p = (BYTE*)GlobalLock(g);
    if (!p) {
        GlobalFree(g);
        return nullptr;
    }
    memset(p, fill, n);
    return p;
}

// Red sits in the top five bits, then green, then blue: cell 3205 is red 3, green 4, blue 5. Red
// needs no mask because cells stay below 32768.
inline int cellR(int c) { return c >> 10; }
inline int cellG(int c) { return (c >> 5) & 31; }
inline int cellB(int c) { return c & 31; }

}  // namespace

YQEXPORT void YQAPI YqDibFreeColorQuantizer(BYTE* map)
{
    if (!map)
        return;
    HGLOBAL g = GlobalHandle(map);
    if (g) {
        GlobalUnlock(g);
        GlobalFree(g);
    }
}

// Flood fill from each palette entry's own cell along the axes.  Whether a
// cell is set is kept in the generation block (0 = unset), not in the map,
// so that cells of palette entry 255 are not mistaken for unset ones.
YQEXPORT HRESULT YQAPI YqDibCreateColorQuantizer(BYTE** ppMap, const BITMAPINFOHEADER* h)
{
    if (!ppMap)
        return E_POINTER;
    *ppMap = nullptr;
    if (!h || h->biClrUsed == 0)
        return E_INVALIDARG;
    // A map entry is one byte, so palette entries past 256 could not be named and are ignored.
    const DWORD n = h->biClrUsed > 256 ? 256 : h->biClrUsed;
    BYTE* map = allocLocked(32768, 0xFF);
    if (!map)
        return E_OUTOFMEMORY;
    std::unique_ptr<WORD[]> gen(new (std::nothrow) WORD[32768]);
    if (!gen) {
        YqDibFreeColorQuantizer(map);
        return E_OUTOFMEMORY;
    }
    memset(gen.get(), 0, 32768 * sizeof(WORD));
    int remaining = 32768;
    const RGBQUAD* pal = (const RGBQUAD*)((const BYTE*)h + h->biSize);
    for (DWORD i = 0; i < n; ++i) {
        int c = YQ_COLORCELL(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
        // When several entries share a cell the first one keeps it, and the later ones never
        // appear in the map.
        if (!gen[c]) {
            map[c] = (BYTE)i;
            gen[c] = 1;
            --remaining;
        }
    }
    static const int dr[6] = {-1, 0, 0, 1, 0, 0}, dg[6] = {0, -1, 0, 0, 1, 0}, db[6] = {0, 0, -1, 0, 0, 1};
    // Each pass spreads only the cells set in the pass before, one step along each axis. At least
    // one cell is seeded and the cube is connected, so the loop ends; the farthest corner is 93
    // steps away, well within a WORD.
    for (WORD g = 1; remaining > 0; ++g) {
        for (int c = 0; c < 32768; ++c) {
            if (gen[c] != g)
                continue;
            for (int k = 0; k < 6; ++k) {
                int r = cellR(c) + dr[k], gg = cellG(c) + dg[k], b = cellB(c) + db[k];
                if (r < 0 || r > 31 || gg < 0 || gg > 31 || b < 0 || b > 31)
                    continue;
                int nc = (r << 10) | (gg << 5) | b;
                if (!gen[nc]) {
                    map[nc] = map[c];
                    // The higher number holds this cell back until the next pass, even when the
                    // scan has yet to reach it. Without that, colours would run ahead in scan
                    // order.
                    gen[nc] = (WORD)(g + 1);
                    --remaining;
                }
            }
        }
    }
    *ppMap = map;
    return S_OK;
}

namespace {

struct Shape {
    int s[3];  // box size in cells: red, green, blue
};

// Extent of a box opened at cell c along one axis, cut at the cube's edge.
inline int extent(int size, int c, int axisStart)
{
    // Boxes grow with brightness, to almost double size near white. A size of 4 at a cell whose
    // parts add up to 48 gives 4 * 144 / 96 = 6; starting at 30 it is cut to 2.
    int e = size * (96 + cellR(c) + cellG(c) + cellB(c)) / 96;
    return axisStart + e > 32 ? 32 - axisStart : e;
}

// Counts the boxes of a trial shape.  occupied[] holds the colours of the
// region; marks[] the trial marks, which never turn empty cells into colours.
int countBoxes(const BYTE* occupied, BYTE* marks, const Shape& sh, BYTE mark)
{
    int count = 0;
    for (int c = 0; c < 32768; ++c) {
        // After a trial every occupied cell carries that trial's mark, so marks need no clearing.
        // A mark must only differ from that of the trial just before, which is why 1, 2 and 3 can
        // recur.
        if (!occupied[c] || marks[c] == mark)
            continue;
        ++count;
        int r0 = cellR(c), g0 = cellG(c), b0 = cellB(c);
        int er = extent(sh.s[0], c, r0), eg = extent(sh.s[1], c, g0), eb = extent(sh.s[2], c, b0);
        for (int r = r0; r < r0 + er; ++r)
            for (int g = g0; g < g0 + eg; ++g)
                for (int b = b0; b < b0 + eb; ++b)
                    marks[(r << 10) | (g << 5) | b] = mark;
    }
    return count;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibQuantizePalette(BITMAPINFOHEADER* dst, const BITMAPINFOHEADER* src, const void* srcBits,
                                            const RECT* srcRect, const tYQDIBINFOEXT* srcExt, DWORD mode)
{
    DibView s;
    if (!locate(s, src, srcBits, srcExt))
        return E_NOTIMPL;
    int dt = YqGetPixelType(dst);
    if (dt != 23 && dt != 24)
        return E_NOTIMPL;
    // The header's colour count is the upper limit for the palette and is not changed to the
    // number of entries written.
    const int P = (int)dst->biClrUsed;
    if (P <= 0)
        return E_INVALIDARG;
    RECT r = srcRect ? *srcRect : RECT{0, 0, s.width, s.height};
    if (!clipRect(r, s.width, s.height))
        return S_OK;
    std::vector<BYTE> occupied, marks;
    try {
        occupied.assign(32768, 0);
        marks.assign(32768, 0xFF);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord);
    if (!x)
        return E_OUTOFMEMORY;
    HRESULT hr = DibPrepareXchgParam(dt, s.type, mode, x.get(), nullptr);
    if (FAILED(hr))
        return hr;
    if (s.type == 23 || s.type == 24)
        setSourceColours(x.get(), src);
    const bool wide = (x->fdwMode & YQXCHG_16BIT) != 0;
    for (LONG y = r.bottom - 1; y >= r.top; --y) {
        // A row may start inside a byte: at 4 bits per pixel and left 3, the start is byte 1, bit
        // 4.
        x->pbSrc = s.row(y) + ((LONG_PTR)s.bpp * r.left) / 8;
        x->nSrcBit = (LONG)(((LONGLONG)s.bpp * r.left) % 8);
        for (LONG i = r.left; i < r.right; ++i) {
            x->pfnFetch(x.get());
            int c;
            // Keeps the top five of sixteen bits, so 0xFFFF becomes 31.
            if (wide)
                c = ((x->pixA.r >> 11) << 10) | ((x->pixA.g >> 11) << 5) | (x->pixA.b >> 11);
            else {
                const BYTE* b = (const BYTE*)&x->pixA;
                c = YQ_COLORCELL(b[2], b[1], b[0]);
            }
            occupied[c] = 1;
        }
    }
    Shape best = {{0, 0, 0}};
    int remembered = 0;
    // The search stops at the first size where some shape fits. Among its seven shapes the one
    // with the most boxes wins, as it uses the palette best; on a tie the earlier stays.
    for (int f = 2; f <= 33 && remembered == 0; ++f) {
        const int h = f - 1;
        const Shape trials[7] = {{{f, h, h}}, {{h, f, h}}, {{h, h, f}}, {{f, f, h}},
                                 {{f, h, f}}, {{h, f, f}}, {{f, f, f}}};
        const BYTE trialMarks[7] = {1, 2, 3, 1, 2, 3, 4};
        for (int t = 0; t < 7; ++t) {
            int n = countBoxes(occupied.data(), marks.data(), trials[t], trialMarks[t]);
            if (n <= P && n > remembered) {
                remembered = n;
                best = trials[t];
            }
        }
    }
    if (remembered == 0)
        return S_OK;
    RGBQUAD* pal = (RGBQUAD*)((BYTE*)dst + dst->biSize);
    std::vector<BYTE> done(32768, 0);
    int written = 0;
    // Repeats the scan of countBoxes with the chosen shape, in the same cell order, so it arrives
    // at the same boxes that were counted.
    for (int c = 0; c < 32768 && written < P; ++c) {
        if (!occupied[c] || done[c])
            continue;
        int r0 = cellR(c), g0 = cellG(c), b0 = cellB(c);
        int er = extent(best.s[0], c, r0), eg = extent(best.s[1], c, g0), eb = extent(best.s[2], c, b0);
        int mr = r0, mg = g0, mb = b0;
        for (int rr = r0; rr < r0 + er; ++rr)
            for (int g = g0; g < g0 + eg; ++g)
                for (int b = b0; b < b0 + eb; ++b) {
                    int cc = (rr << 10) | (g << 5) | b;
                    if (!occupied[cc] || done[cc])
                        continue;
                    done[cc] = 1;
                    if (rr > mr) mr = rr;
                    if (g > mg) mg = g;
                    if (b > mb) mb = b;
                }
        // The colour is the middle between the box's first cell and the highest occupied cell on
        // each axis, scaled back to bytes: blue cells 2 and 7 give 4, then 32.
        RGBQUAD e = {(BYTE)(((b0 + mb) / 2) * 8), (BYTE)(((g0 + mg) / 2) * 8), (BYTE)(((r0 + mr) / 2) * 8), 0};
        pal[written++] = e;
    }
    return S_OK;
}
