// meshwarp.cpp - the mesh warp: each grid line of the source moves to the
// Catmull-Rom curve through its control points, and the pixels between two
// lines are stretched to fit; a horizontal pass from the source into a work
// bitmap and a vertical pass from it into the destination, both sampling
// through the pixel exchange.
#define YQ_CLASSAPI __declspec(dllexport)
#include <math.h>
#include <string.h>
#include <memory>
#include <vector>
#include <new>
#include "talunk/dibcopy.h"
#include "talunk/meshwarp.h"
#include "talunk/pixelxchg.h"
#include "fixedpoint.h"
#include "pixellayout.h"
#include "dibshape.h"

using talunk::compositing::PixelLayout;
using talunk::compositing::nearest;
using talunk::image::XchgRecord;

namespace {

const LONG kOne = 16384;

inline LONGLONG ceilDiv(LONGLONG a, LONGLONG b)
{
    LONGLONG q = a / b;
    if (a % b != 0 && a > 0)
        ++q;
    return q;
}

double evalCatmullRom(double t, const double* v, int m)
{
    if (m < 4)
        return 0.0;
    t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    const double b = t * (m - 3);
    int k = (int)b;
    if (k > m - 4)
        k = m - 4;
    const double s = b - k;
    const double p0 = v[k], p1 = v[k + 1], p2 = v[k + 2], p3 = v[k + 3];
    return p1 + s * (0.5 * p2 - 0.5 * p0) + s * s * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3) +
           s * s * s * (-0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3);
}

int bitsOf(const BITMAPINFOHEADER* h)
{
    BYTE chan[4];
    return YqGetPixelBitsPerChannel(YqGetPixelType(h), chan);
}

// The exchange record of a pass, with the colour tables and the quantiser.
bool prepareExchange(XchgRecord& x, const tYQDIBGENERICPARAMS& p)
{
    const int dt = YqGetPixelType(p.Dst.pbih), st = YqGetPixelType(p.Src.pbih);
    if (FAILED(DibPrepareXchgParam(dt, st, p.dwFlags, &x, nullptr)))
        return false;
    if (st == YQPIXEL_PAL4 || st == YQPIXEL_PAL8) {
        const DWORD n = PixelLayout::tableEntries(p.Src.pbih);
        talunk::image::setSourceColourTable(&x, (const RGBQUAD*)((const BYTE*)p.Src.pbih + p.Src.pbih->biSize),
                                            (int)(n > 256 ? 256 : n));
    }
    x.pDstColors = p.Dst.pColors;
    x.pInverseMap = p.pQuantizer;
    return true;
}

// The exchange record of a pass; a one-pixel-wide origin is sampled
// vertically only.  Null when the pixel types have no exchange.
std::unique_ptr<XchgRecord> passExchange(const tYQDIBGENERICPARAMS& p)
{
    std::unique_ptr<XchgRecord> x(new (std::nothrow) XchgRecord);
    if (!x || !prepareExchange(*x, p))
        return nullptr;
    if (p.Src.nWidth == 1)
        x->pfnFetchBilinear = x->pfnFetchVertical;
    return x;
}

// Samples the origin at column position X (14-bit, from the rectangle's
// left) of the row the record's y fraction and row step describe, then
// stores; positions are held inside the origin, whose last column has no
// right neighbour.
void emit(tYQDIBXCHGPARAMS& x, BYTE* row, LONG bitOffset, int bpp, LONG width, LONGLONG X)
{
    const LONGLONG last = (LONGLONG)(width - 1) * kOne;
    if (X < 0)
        X = 0;
    if (X > last)
        X = last;
    const LONG col = (LONG)(X >> 14);
    const LONGLONG bit = (LONGLONG)bitOffset + (LONGLONG)col * bpp;
    x.pbSrc = row + bit / 8;
    x.nSrcBit = (LONG)(bit % 8);
    if (col >= width - 1) {
        x.nFracX = 0;
        x.pfnFetchVertical(&x);
    } else {
        x.nFracX = (LONG)(X & 0x3FFF);
        x.pfnFetchBilinear(&x);
    }
}

// Origin positions of the pixels of one row or column of a pass.  Cell l
// lies between the grid lines at line(l) and line(l + 1) (14-bit target
// positions) and gives the target pixels from the first boundary at or after
// its left line up to its right line origin positions in even steps; the
// first cell that reaches a pixel gives it its position.  Pixels that no cell
// reaches (outside the outer lines, or where lines cross) continue the steps
// of their nearest neighbour, so every pixel is produced.
template <class Line>
void cellPositions(int n, LONG size, LONG step, Line line, std::vector<LONGLONG>& X, std::vector<LONGLONG>& g)
{
    X.assign((size_t)size, 0);
    g.assign((size_t)size, 0);
    std::vector<char> set((size_t)size, 0);
    const double S = (double)step * ((double)size / (n - 1)) * kOne;
    for (int l = 0; l < n - 1; ++l) {
        const LONGLONG lo = line(l), hi = line(l + 1);
        const LONGLONG b = ceilDiv(lo, kOne), e = ceilDiv(hi, kOne);
        if (e <= b)
            continue;
        const LONGLONG gs = nearest(S / (double)(hi - lo));
        const LONGLONG Xb =
            (LONGLONG)nearest(l * (double)step * size / (n - 1)) + nearest(((double)b - lo / (double)kOne) * gs);
        for (LONGLONG i = b < 0 ? 0 : b; i < e && i < size; ++i) {
            if (set[(size_t)i])
                continue;
            set[(size_t)i] = 1;
            X[(size_t)i] = Xb + (i - b) * gs;
            g[(size_t)i] = gs;
        }
    }
    LONG first = 0;
    while (first < size && !set[(size_t)first])
        ++first;
    if (first == size) {
        // No cell reaches the row: an even resample.
        for (LONG i = 0; i < size; ++i)
            X[(size_t)i] = (LONGLONG)i * step;
        return;
    }
    for (LONG i = first - 1; i >= 0; --i)
        X[(size_t)i] = X[(size_t)i + 1] - g[(size_t)first];
    for (LONG i = first + 1; i < size; ++i)
        if (!set[(size_t)i]) {
            g[(size_t)i] = g[(size_t)i - 1];
            X[(size_t)i] = X[(size_t)i - 1] + g[(size_t)i];
        }
}

}  // namespace

CMeshWarp::CMeshWarp() : m_nFirst(0), m_nSecond(0), m_pMeshes(nullptr) {}

CMeshWarp::~CMeshWarp() { CleanUp(); }

CMeshWarp& CMeshWarp::operator=(const CMeshWarp& o)
{
    m_nFirst = o.m_nFirst;
    m_nSecond = o.m_nSecond;
    m_pMeshes = o.m_pMeshes;
    return *this;
}

long CMeshWarp::Init(int first, int second)
{
    // A mesh holds 64 x 64 points; a grid needs two lines each way.
    if (first < 2 || first > 64 || second < 2 || second > 64)
        return E_INVALIDARG;
    CleanUp();
    const HRESULT hr = YqList_CreateExZ(&m_pMeshes, (LONG)sizeof(tWARP_MESH), -1, -1, YQLIST_OPT_FIXEDSIZE, nullptr,
                                        nullptr, nullptr);
    if (FAILED(hr))
        m_pMeshes = nullptr;
    m_nFirst = first;
    m_nSecond = second;
    return hr;
}

int CMeshWarp::AddMesh(tWARP_MESH* mesh)
{
    if (!m_pMeshes || !mesh || mesh->nFirst != m_nFirst || mesh->nSecond != m_nSecond)
        return 0;
    return SUCCEEDED(YqList_InsertList(m_pMeshes, m_pMeshes->count, mesh, 1)) ? 1 : 0;
}

void CMeshWarp::CleanUp()
{
    if (m_pMeshes)
        YqList_Destroy(m_pMeshes);
    m_pMeshes = nullptr;
}

int CMeshWarp::InterpolateMesh(tWARP_MESH* out, tWARP_MESH* a, tWARP_MESH* b, double t)
{
    if (!out || !a || !b)
        return 0;
    const float f = (float)t;
    for (int i = 0; i < out->nFirst && i < 64; ++i)
        for (int j = 0; j < out->nSecond && j < 64; ++j) {
            const tWARP_POINT& p = a->pt[64 * i + j];
            const tWARP_POINT& q = b->pt[64 * i + j];
            out->pt[64 * i + j].x = p.x + f * (q.x - p.x);
            out->pt[64 * i + j].y = p.y + f * (q.y - p.y);
        }
    return 1;
}

long CMeshWarp::GetCurMeshPos(tWARP_MESH* mesh, int index, double t, long scale, int direction)
{
    double v[66];
    const int n = direction == 1 ? m_nFirst : m_nSecond;
    if (n < 2 || n > 64 || index < 0 || index > 63)
        return 0;
    for (int k = 0; k < n; ++k)
        v[k + 1] = direction == 1 ? mesh->pt[64 * k + index].x : mesh->pt[64 * index + k].y;
    // The phantom end points repeat the end control values, so a line whose
    // points all lie at one position stays straight there.
    v[0] = v[1];
    v[n + 1] = v[n];
    return nearest(evalCatmullRom(t, v, n + 2) * scale);
}

// One target row: the column lines of the mesh at this row decide how the
// origin is stepped; the row's pixels are produced one after another.
void CMeshWarp::RenderScanLine(tWARP_MESH* mesh, tYQDIBXCHGPARAMS* x, tYQDIBGENERICPARAMS* p, BYTE* row, double t0,
                               double t1)
{
    const LONG W = p->Dst.nWidth, ow = p->Src.nWidth;
    const int bpp = bitsOf(p->Src.pbih);
    if (m_nSecond < 2 || W <= 0)
        return;
    const long scale = W * kOne;
    std::vector<LONGLONG> X, g;
    cellPositions(
        m_nSecond, W, p->xStep,
        [&](int l) {
            return ((LONGLONG)GetCurMeshPos(mesh, l, t0, scale, 1) + GetCurMeshPos(mesh, l, t1, scale, 1)) / 2;
        },
        X, g);
    for (LONG i = 0; i < W; ++i) {
        emit(*x, row, p->Src.nBitOffset, bpp, ow, X[(size_t)i]);
        x->pfnStore(x);
    }
}

void CMeshWarp::HorizontalPass(tWARP_MESH* mesh, tYQDIBGENERICPARAMS* p)
{
    std::unique_ptr<XchgRecord> x = passExchange(*p);
    if (!x)
        return;
    const LONG H = p->Dst.nHeight, oh = p->Src.nHeight;
    for (LONG r = 0; r < H; ++r) {
        const LONGLONG Y = (LONGLONG)r * p->yStep;
        LONGLONG oy = Y >> 14;
        LONG fy = (LONG)(Y & 0x3FFF);
        LONG_PTR step = p->Src.lPitch;
        if (oy >= oh - 1) {
            oy = oh - 1;
            fy = 0;
            step = 0;
        }
        x->pbDst = p->Dst.pFirstRow + (LONG_PTR)r * p->Dst.lPitch;
        x->nDstBit = p->Dst.nBitOffset;
        x->nFracY = fy;
        x->nSrcRowStep = step;
        const double t0 = ((double)Y / kOne) / H, t1 = ((double)(Y + p->yStep) / kOne) / H;
        RenderScanLine(mesh, x.get(), p, p->Src.pFirstRow + (LONG_PTR)oy * p->Src.lPitch, t0, t1);
    }
}

// One target column: the row lines of the mesh at this column decide how
// the origin is stepped down the column.
void CMeshWarp::RenderVertScanLine(tWARP_MESH* mesh, tYQDIBXCHGPARAMS* x, tYQDIBGENERICPARAMS* p, LONG column,
                                   LONG originColumn, double s0, double s1)
{
    const LONG H = p->Dst.nHeight, oh = p->Src.nHeight;
    const int sbpp = bitsOf(p->Src.pbih), dbpp = bitsOf(p->Dst.pbih);
    if (m_nFirst < 2 || H <= 0)
        return;
    const long scale = H * kOne;
    const LONGLONG srcBit = (LONGLONG)p->Src.nBitOffset + (LONGLONG)originColumn * sbpp;
    const LONGLONG dstBit = (LONGLONG)p->Dst.nBitOffset + (LONGLONG)column * dbpp;
    const bool lastColumn = originColumn >= p->Src.nWidth - 1;
    const LONGLONG last = (LONGLONG)(oh - 1) * kOne;
    std::vector<LONGLONG> Y, g;
    cellPositions(
        m_nFirst, H, p->yStep,
        [&](int w) {
            return ((LONGLONG)GetCurMeshPos(mesh, w, s0, scale, 0) + GetCurMeshPos(mesh, w, s1, scale, 0)) / 2;
        },
        Y, g);
    for (LONG row = 0; row < H; ++row) {
        // The origin row, held inside the origin; its last row has no neighbour below.
        const LONGLONG y = Y[(size_t)row] < 0 ? 0 : Y[(size_t)row] > last ? last : Y[(size_t)row];
        const LONG orow = (LONG)(y >> 14);
        x->nFracY = orow >= oh - 1 ? 0 : (LONG)(y & 0x3FFF);
        x->nSrcRowStep = orow >= oh - 1 ? 0 : p->Src.lPitch;
        x->pbSrc = p->Src.pFirstRow + (LONG_PTR)orow * p->Src.lPitch + srcBit / 8;
        x->nSrcBit = (LONG)(srcBit % 8);
        if (lastColumn)
            x->pfnFetchVertical(x);
        else
            x->pfnFetchBilinear(x);
        x->pbDst = p->Dst.pFirstRow + (LONG_PTR)row * p->Dst.lPitch + dstBit / 8;
        x->nDstBit = (LONG)(dstBit % 8);
        x->pfnStore(x);
    }
}

void CMeshWarp::VerticalPass(tWARP_MESH* mesh, tYQDIBGENERICPARAMS* p)
{
    std::unique_ptr<XchgRecord> x = passExchange(*p);
    if (!x)
        return;
    const LONG W = p->Dst.nWidth, ow = p->Src.nWidth;
    for (LONG k = 0; k < W; ++k) {
        const LONGLONG Xk = (LONGLONG)k * p->xStep;
        LONG oc = (LONG)(Xk >> 14);
        x->nFracX = (LONG)(Xk & 0x3FFF);
        if (oc >= ow - 1) {
            oc = ow - 1;
            x->nFracX = 0;
        }
        const double s0 = ((double)Xk / kOne) / W, s1 = ((double)(Xk + p->xStep) / kOne) / W;
        RenderVertScanLine(mesh, x.get(), p, k, oc, s0, s1);
    }
}

int CMeshWarp::Render(BITMAPINFOHEADER* dst, void* dstBits, RECT* dstRect, BITMAPINFOHEADER* src, void* srcBits,
                      RECT* srcRect, unsigned long mode, double position)
{
    if (!m_pMeshes || m_pMeshes->count <= 0)
        return 0;
    if (!dst || !src)
        return E_POINTER;
    // The target rectangle as clipped must span two pixels each way (the
    // origin steps divide by its size less one) and stay inside the 14-bit
    // position range.
    RECT t = dstRect ? *dstRect : RECT{0, 0, dst->biWidth, dst->biHeight};
    if (t.left < 0) t.left = 0;
    if (t.top < 0) t.top = 0;
    if (t.right > dst->biWidth) t.right = dst->biWidth;
    if (t.bottom > dst->biHeight) t.bottom = dst->biHeight;
    if ((LONGLONG)t.right - t.left < 2 || (LONGLONG)t.bottom - t.top < 2 || dst->biWidth >= 131072 ||
        dst->biHeight >= 131072 || src->biWidth >= 131072 || src->biHeight >= 131072)
        return E_INVALIDARG;
    tWARP_MESH* mesh = (tWARP_MESH*)m_pMeshes->storage;
    std::unique_ptr<tWARP_MESH> blend;
    if (m_pMeshes->count >= 2) {
        blend.reset(new (std::nothrow) tWARP_MESH);
        if (!blend)
            return E_OUTOFMEMORY;
        blend->nFirst = m_nFirst;
        blend->nSecond = m_nSecond;
        blend->dKey = 0;
        InterpolateMesh(blend.get(), mesh, mesh + 1, position);
        mesh = blend.get();
    }
    BITMAPINFOHEADER* work = nullptr;
    const DWORD entries = PixelLayout::tableEntries(dst);
    const HRESULT hr = YqDibAlloc(&work, YqGetPixelType(dst), dst->biWidth, dst->biHeight,
                                  entries ? (const RGBQUAD*)((const BYTE*)dst + dst->biSize) : nullptr,
                                  (int)(entries > 256 ? 256 : entries), 1);
    if (FAILED(hr) || !work)
        return FAILED(hr) ? (int)hr : (int)E_OUTOFMEMORY;
    tYQDIBGENERICPARAMS g;
    if (DibPrepareCopyParam(&g, work, nullptr, dstRect, nullptr, src, srcBits, srcRect, nullptr, mode)) {
        if (g.Dst.nWidth >= 2 && g.Dst.nHeight >= 2)
            HorizontalPass(mesh, &g);
        DibCleanupCopyParam(&g);
        if (DibPrepareCopyParam(&g, dst, dstBits, dstRect, nullptr, work, nullptr, dstRect, nullptr, mode)) {
            if (g.Dst.nWidth >= 2 && g.Dst.nHeight >= 2)
                VerticalPass(mesh, &g);
            DibCleanupCopyParam(&g);
        }
    }
    YqDibFree(work, 0);
    return 1;
}
