// abuffer.cpp - the A-buffer object: its tables and slice pool, and the
// frame set-up that checks the record and prepares the pixel exchange of
// textures into the destination.
#define YQ_CLASSAPI __declspec(dllexport)
#include <string.h>
#include "talunk/abuffer.h"
#include "talunk/colorquantizer.h"
#include "abufferinternal.h"
#include "lockedblock.h"
#include "pixellayout.h"

using talunk::compositing::PixelLayout;

namespace {

// Fills an image record from a header, bits (null: behind the header) and
// an extension; false for a header the rasteriser cannot walk.
bool describe(tABUFFERIMAGE& img, const BITMAPINFOHEADER* h, void* bits, const tYQDIBINFOEXT* ext, int bitsPerPixel)
{
    PixelLayout l;
    if (!l.locate(h, bits, ext))
        return false;
    img.pBits = l.bits;
    img.lPitch = l.pitch;
    img.nBitsPerPixel = bitsPerPixel;
    img.nBytesPerPixel = bitsPerPixel / 8;
    img.nWidth = l.width;
    img.nHeight = l.height;
    return true;
}

// The colour table behind a header, or null when it has none.
const RGBQUAD* colourTable(const BITMAPINFOHEADER* h)
{
    return PixelLayout::tableEntries(h) ? (const RGBQUAD*)((const BYTE*)h + h->biSize) : nullptr;
}

// True unless the header is indexed and its table lacks entries.
bool fullTable(const BITMAPINFOHEADER* h)
{
    const int type = YqGetPixelType(h);
    if (type != YQPIXEL_PAL4 && type != YQPIXEL_PAL8)
        return true;
    return h->biClrUsed == 0 || h->biClrUsed >= (1u << h->biBitCount);
}

}  // namespace

CScanlineIntersect::CScanlineIntersect() { memset(this, 0, sizeof(*this)); }

CScanlineIntersect& CScanlineIntersect::operator=(const CScanlineIntersect& o)
{
    memcpy(this, &o, sizeof(*this));
    return *this;
}

A_Buffer::A_Buffer() : m_pMasks(nullptr), m_pPool(nullptr), m_nPoolCapacity(0), m_nPoolUsed(0)
{
    memset(m_pLines, 0, sizeof(m_pLines));
    memset(&m_Param, 0, sizeof(m_Param));
}

A_Buffer::~A_Buffer() { Cleanup(); }

A_Buffer& A_Buffer::operator=(const A_Buffer& o)
{
    memcpy((void*)this, (const void*)&o, sizeof(*this));
    return *this;
}

void A_Buffer::Init()
{
    if (!m_pMasks)
        BuildSubPixelMaskTable();
    if (!m_pPool)
        PreAllocateListItems();
    memset(m_pLines, 0, sizeof(m_pLines));
}

void A_Buffer::Cleanup()
{
    talunk::freeLocked(m_pMasks);
    m_pMasks = nullptr;
    FreeListItems();
}

void A_Buffer::PreAllocateListItems()
{
    m_nPoolUsed = 0;
    m_pPool = (CScanlineIntersect*)talunk::allocLocked(sizeof(CScanlineIntersect) * talunk::compositing::abuffer::kPoolSlices);
    m_nPoolCapacity = m_pPool ? talunk::compositing::abuffer::kPoolSlices : 0;
}

void A_Buffer::FreeListItems()
{
    talunk::freeLocked(m_pPool);
    m_pPool = nullptr;
    m_nPoolCapacity = 0;
    m_nPoolUsed = 0;
}

CScanlineIntersect* A_Buffer::GetIntersectStructure()
{
    // A used-up pool hands out nothing: a slice still linked into a list is
    // never handed out again in the same frame.
    if (!m_pPool || m_nPoolUsed >= m_nPoolCapacity)
        return nullptr;
    CScanlineIntersect* s = m_pPool + m_nPoolUsed++;
    s->pNext = nullptr;
    return s;
}

void A_Buffer::InsertIntersect(CScanlineIntersect* s, int row)
{
    if (!s || row < 0 || row >= talunk::compositing::abuffer::kMaxLines || row >= m_Param.Dst.nHeight || !ClipIntersect(s))
        return;
    CScanlineIntersect** at = &m_pLines[row];
    while (*at && (*at)->nXStart < s->nXStart)
        at = &(*at)->pNext;
    s->pNext = *at;
    *at = s;
}

int A_Buffer::BeginFrame(A_BUFFER_PARAM* param)
{
    if (!param)
        return 0;
    memcpy(&m_Param, param, sizeof(m_Param));
    m_nPoolUsed = 0;
    memset(m_pLines, 0, sizeof(m_pLines));
    // Until the frame is ready nothing can be drawn: no textures, no rows.
    A_BUFFER_PARAM& p = m_Param;
    const LONG textures = p.nTextures;
    p.nTextures = 0;
    memset(&p.Dst, 0, sizeof(p.Dst));
    p.TexXchg.pInverseMap = nullptr;
    if (!m_pMasks || !m_pPool || textures < 1 || textures > 32 || !p.pTexHeader[0] || !p.pDstHeader)
        return 0;
    if (p.eRenderState != YQ3DRS_AFFINE && p.eRenderState != YQ3DRS_PERSPECTIVE)
        return 0;
    const int texType = YqGetPixelType(p.pTexHeader[0]), dstType = YqGetPixelType(p.pDstHeader);
    for (LONG i = 1; i < textures; ++i)
        if (!p.pTexHeader[i] || YqGetPixelType(p.pTexHeader[i]) != texType)
            return 0;
    // The exchange block: operator 1 mixes the new colour into the old by the
    // second pixel's alpha, which the resolve sets to 1 - opacity.
    const float opacity = p.fOpacity > 1.0f ? 1.0f : p.fOpacity >= 0.0f ? p.fOpacity : 0.0f;
    tYQCOMPOSEPARAMS block = {};
    block.eOp = 1;
    block.wAmount = (WORD)(65535 - (int)(opacity * 65535.0f));
    block.bAmount8 = (BYTE)(255 - (int)(opacity * 255.0f));
    if (FAILED(DibPrepareXchgParam(dstType, texType, 0x33, &p.TexXchg, &block)) ||
        !(p.TexXchg.fdwMode & 0x10) || FAILED(DibPrepareXchgParam(dstType, dstType, 0x33, &p.DstXchg, &block)) ||
        !(p.DstXchg.fdwMode & 0x10))
        return 0;
    p.TexXchg.pInverseMap = nullptr;
    p.DstXchg.pInverseMap = nullptr;
    const RGBQUAD* dstColours = colourTable(p.pDstHeader);
    // Indexed pixels read their colour table where it lies; a table shorter
    // than the index range would be read past its end.
    if (!fullTable(p.pTexHeader[0]) || !fullTable(p.pDstHeader))
        return 0;
    p.TexXchg.pSrcColors = colourTable(p.pTexHeader[0]);
    p.TexXchg.pDstColors = dstColours;
    p.DstXchg.pSrcColors = dstColours;
    p.DstXchg.pDstColors = dstColours;
    BYTE chan[4];
    tABUFFERIMAGE dst = {};
    if (!describe(dst, p.pDstHeader, p.pDstBits, p.pDstExt, YqGetPixelBitsPerChannel(dstType, chan)))
        return 0;
    // The object has lists for 1024 scan lines.
    if (dst.nHeight > talunk::compositing::abuffer::kMaxLines || dst.nWidth >= 32768)
        return 0;
    const int texBits = YqGetPixelBitsPerChannel(texType, chan);
    for (LONG i = 0; i < textures; ++i)
        if (!describe(p.Tex[i], p.pTexHeader[i], p.pTexBits[i], p.pTexExt[i], texBits) ||
            p.Tex[i].nWidth >= 32768 || p.Tex[i].nHeight >= 32768)
            return 0;
    if (dstType == YQPIXEL_PAL4 || dstType == YQPIXEL_PAL8) {
        BYTE* map = nullptr;
        if (FAILED(YqDibCreateColorQuantizer(&map, p.pDstHeader)) || !map)
            return 0;
        p.TexXchg.pInverseMap = map;
    }
    p.Dst = dst;
    p.nTextures = textures;
    return 1;
}

void A_Buffer::EndFrame()
{
    for (int i = 0; i < talunk::compositing::abuffer::kMaxLines && i < m_Param.Dst.nHeight; ++i)
        if (m_pLines[i])
            DrawScanLine(i);
    if (m_Param.TexXchg.pInverseMap) {
        YqDibFreeColorQuantizer((BYTE*)m_Param.TexXchg.pInverseMap);
        m_Param.TexXchg.pInverseMap = nullptr;
    }
}
