// pixeltypes.cpp - pixel types, header builders and the packed DIB.
#include <string.h>
#include "talunk/pixeltypes.h"
#include "talunk/pixelxchg.h"
#include "talunk/printf.h"
#include "dibshape.h"

namespace talunk::image {

// Gives the bits per pixel of types 16 to 32. The result 0 marks any other number as no pixel
// type, and callers here rely on that.
int typeBits(int t)
{
    static const BYTE bits[17] = {1, 1, 2, 4, 8, 16, 32, 4, 8, 16, 16, 24, 32, 32, 32, 64, 128};
    return (t >= 16 && t <= 32) ? bits[t - 16] : 0;
}

// Counts the colour entries between the header and the pixels. A bitfield header is followed by
// masks instead, so it counts none.
DWORD tableEntries(const BITMAPINFOHEADER* h)
{
    if (h->biCompression == BI_BITFIELDS)
        return 0;
    // A zero biClrUsed in a plain palette bitmap stands for the full table, 256 entries at 8 bits.
    // Other formats use the field as it is.
    if (h->biCompression == BI_RGB && h->biClrUsed == 0 && h->biBitCount >= 1 && h->biBitCount <= 8)
        return 1u << h->biBitCount;
    return h->biClrUsed;
}

void setSourceColours(XchgRecord* x, const BITMAPINFOHEADER* h)
{
    const DWORD n = tableEntries(h);
    // The table begins biSize bytes in, so headers longer than 40 bytes work too. No more than 256
    // entries are passed on.
    setSourceColourTable(x, (const RGBQUAD*)((const BYTE*)h + h->biSize), (int)(n > 256 ? 256 : n));
}

// Fills the view from a header and an optional pixel pointer. The type check rejects non-positive
// sizes, so a view that was located has a width and height above zero.
bool locate(DibView& v, const BITMAPINFOHEADER* h, const void* bits, const tYQDIBINFOEXT* ext)
{
    v = DibView();
    if (!h)
        return false;
    v.type = YqGetPixelType(h);
    if (v.type < 16 || v.type > 32)
        return false;
    v.h = h;
    v.bpp = typeBits(v.type);
    v.width = h->biWidth;
    v.height = h->biHeight;
    // Without a pixel pointer the header is taken as the start of a packed DIB. An 8-bit picture
    // with a 40-byte header and biClrUsed 0 has its pixels at 40 + 4 x 256 = 1064. With masks they
    // start at 52, after 40 header bytes and three 4-byte masks, as YqDibAlloc lays them out.
    if (bits)
        v.bits = (BYTE*)bits;
    else if (h->biCompression == BI_BITFIELDS)
        v.bits = (BYTE*)h + 52;
    else
        v.bits = (BYTE*)h + h->biSize + 4 * tableEntries(h);
    v.pitch = ext ? ext->lPitch : headerPitch(h);
    return true;
}

// Cuts the rectangle to the picture in place: -5 to 10 across a width of 8 becomes 0 to 8. When
// nothing remains, all four sides are zeroed, so a caller that ignores the result still sees an
// empty rectangle.
bool clipRect(RECT& r, LONG w, LONG h)
{
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > w) r.right = w;
    if (r.bottom > h) r.bottom = h;
    if (r.right <= r.left || r.bottom <= r.top) {
        r.left = r.top = r.right = r.bottom = 0;
        return false;
    }
    return true;
}

}  // namespace talunk::image

using namespace talunk::image;

YQEXPORT int YQAPI YqCountBits(DWORD m)
{
    int n = 0;
    // Each round clears the lowest set bit, so the loop runs once per set bit: 0x07E0 takes six
    // rounds, and 0 takes none.
    for (; m; m &= m - 1)
        ++n;
    return n;
}

// Headers come from files too: sizes that make the pixel arithmetic point
// outside any block (non-positive or huge sizes, more than 256 colours,
// a header shorter than 40 bytes) are not a supported pixel type.
YQEXPORT int YQAPI YqGetPixelType(const BITMAPINFOHEADER* h)
{
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight <= 0 || h->biPlanes != 1 ||
        h->biClrUsed > 256)
        return 0;
    if ((((LONGLONG)h->biBitCount * h->biWidth + 31) / 32) * 4 * h->biHeight > 0x7FFFFFFFLL)
        return 0;
    const DWORD c = h->biCompression;
    const int bits = h->biBitCount;
    if (c == BI_RGB) {
        switch (bits) {
        case 1: return 16;
        case 4: return 23;
        case 8: return 24;
        case 16: return 25;
        case 24: return 27;
        case 32: return 28;
        default: return 0;
        }
    }
    if (c == BI_BITFIELDS) {
        // The three masks must be readable right after the first 40 bytes. The number of bits in
        // each selects the type: 0xF800, 0x07E0 and 0x001F count 5, 6 and 5 and give type 26.
        const DWORD* m = (const DWORD*)((const BYTE*)h + 40);
        int r = YqCountBits(m[0]), g = YqCountBits(m[1]), b = YqCountBits(m[2]);
        if (bits == 16) {
            if (r == 5 && g == 5 && b == 5) return 25;
            if (r == 5 && g == 6 && b == 5) return 26;
        } else if (bits == 32) {
            if (r == 8 && g == 8 && b == 8) return 28;
            if (r == 10 && g == 10 && b == 10) return 30;
        }
        return 0;
    }
    if (c == YQ_BI_YQGS) {
        switch (bits) {
        case 1: return 17;
        case 2: return 18;
        case 4: return 19;
        case 8: return 20;
        case 16: return 21;
        case 32: return 22;
        default: return 0;
        }
    }
    if (c == YQ_BI_YQDB) {
        switch (bits) {
        case 32: return 29;
        case 64: return 31;
        case 128: return 32;
        default: return 0;
        }
    }
    return 0;
}

YQEXPORT int YQAPI YqVideo_IsCompressed(const BITMAPINFOHEADER* h)
{
    if (!h)
        return 1;
    DWORD c = h->biCompression;
    // A known code is not enough, since its size or bit count may still be unsupported. The result
    // 0 therefore means that YqGetPixelType has found a type.
    if (c == BI_RGB || c == BI_BITFIELDS || c == YQ_BI_YQDB || c == YQ_BI_YQGS)
        return YqGetPixelType(h) == 0 ? 1 : 0;
    return 1;
}

YQEXPORT int YQAPI YqGetPixelBitsPerChannel(int t, BYTE* out)
{
    // Rows are indexed by t - 16 and list blue, green, red and alpha. Grey and one-bit types carry
    // their width in the last place, and the palette types 23 and 24 give the 8 bits of their
    // table colours.
    static const BYTE ch[17][4] = {
        {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 4}, {0, 0, 0, 8}, {0, 0, 0, 16},
        {0, 0, 0, 32}, {8, 8, 8, 0}, {8, 8, 8, 0}, {5, 5, 5, 1}, {5, 6, 5, 0}, {8, 8, 8, 0},
        {8, 8, 8, 8}, {8, 8, 8, 8}, {10, 10, 10, 2}, {16, 16, 16, 16}, {32, 32, 32, 32}};
    int bits = typeBits(t);
    if (out) {
        if (bits)
            memcpy(out, ch[t - 16], 4);
        else
            memset(out, 0, 4);
    }
    return bits;
}

// Returns the field mask in the low 32 bits and the single bit just above the field in the high
// 32. First 4 and count 4 give the mask 0xF0 and the bit 0x100. A field that ends at bit 32 has no
// bit above it.
YQEXPORT ULONGLONG YQAPI YqCreateBitMask(int first, int count)
{
    if (count <= 0)
        return 0;
    // Shifting by 64 is undefined, so counts from 64 up take all ones directly.
    ULONGLONG mask = ((count >= 64 ? ~0ULL : ((1ULL << count) - 1)) << (first & 63)) & 0xFFFFFFFFULL;
    int top = first + count;
    ULONGLONG above = (top >= 0 && top < 32) ? (1ULL << top) : 0;
    return mask | (above << 32);
}

// Returns the bits per pixel in the low half and the compression code in the high half; the output
// pointers are all optional. An unknown type yields 0 bits, which YqVideo_InitBitmapInfo uses as
// its validity test.
YQEXPORT ULONGLONG YQAPI YqPixelTypeToBitAttribs(int t, DWORD* pComp, YQVIDEOEXTENSION* pExt, DWORD cbExt,
                                                 DWORD* pMasks)
{
    DWORD comp = BI_RGB;
    if (t >= 17 && t <= 22)
        comp = YQ_BI_YQGS;
    else if (t == 26 || t == 30)
        comp = BI_BITFIELDS;
    else if (t == 29 || t == 31 || t == 32)
        comp = YQ_BI_YQDB;
    ULONGLONG bits = (ULONGLONG)typeBits(t);
    if (pComp)
        *pComp = comp;
    if (pMasks) {
        pMasks[0] = pMasks[1] = pMasks[2] = 0;
        if (t == 26) {
            pMasks[0] = 0xF800; pMasks[1] = 0x07E0; pMasks[2] = 0x001F;
        } else if (t == 30) {
            pMasks[0] = 0x3FF00000; pMasks[1] = 0x000FFC00; pMasks[2] = 0x000003FF;
        }
    }
    if (pExt) {
        // By now the compression code and masks have been written, so a result of 0 from this test
        // does not mean that the outputs are unchanged.
        if (cbExt < sizeof(YQVIDEOEXTENSION))
            return 0;
        memset(pExt, 0, sizeof(*pExt));
        pExt->cbSize = sizeof(YQVIDEOEXTENSION);
        pExt->eSpace = (t >= 17 && t <= 22) ? 0x1000 : 1;
        pExt->eInterlace = -1;
        pExt->dPixelAspect = 1.0;
        pExt->dGamma = 1.0;
    }
    return bits | ((ULONGLONG)comp << 32);
}

YQEXPORT HRESULT YQAPI YqVideo_GetFormatText(DWORD comp, char* text, int cchMax)
{
    const char* s = nullptr;
    char four[5];
    if (comp == BI_RGB) s = "RGB";
    else if (comp == BI_BITFIELDS) s = "RGB (bitfields)";
    else if (comp == YQ_BI_YQDB) s = "RGBA";
    else if (comp == YQ_BI_YQGS) s = "Grayscale";
    else {
        // Other codes are shown as four characters, lowest byte first: 0x34363248 reads H264.
        // Bytes outside printable ASCII become spaces.
        for (int i = 0; i < 4; ++i) {
            char c = (char)((comp >> (8 * i)) & 0xFF);
            four[i] = (c >= 32 && c < 127) ? c : ' ';
        }
        four[4] = 0;
        s = four;
    }
    if (text && cchMax > 0) {
        size_t n = strlen(s);
        // Long names are cut so that the terminator always fits; a buffer of one character
        // receives an empty string.
        if (n > (size_t)cchMax - 1)
            n = (size_t)cchMax - 1;
        memcpy(text, s, n);
        text[n] = 0;
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqInitDibInfoExtension(tYQDIBINFOEXT* ext, const BITMAPINFOHEADER* h, DWORD value, LONG pitch)
{
    if (!ext || !h)
        return E_POINTER;
    ext->dwValue = value;
    // A pitch of 0 asks for the row step that follows from the header.
    ext->lPitch = pitch ? pitch : headerPitch(h);
    ext->dwReserved = 0;
    return S_OK;
}

YQEXPORT void YQAPI YqVideo_PaletteRGBAFromEntry(RGBQUAD* q, const PALETTEENTRY* e, int n)
{
    for (int i = 0; i < n; ++i) {
        // The entry is read completely into a local before it is written. Both types are four
        // bytes with red and blue exchanged, so a table can also be converted in its own place.
        RGBQUAD v = {e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
        q[i] = v;
    }
}

YQEXPORT void YQAPI YqVideo_PaletteEntryFromRGBA(PALETTEENTRY* e, const RGBQUAD* q, int n)
{
    for (int i = 0; i < n; ++i) {
        PALETTEENTRY v = {q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue, 0};
        e[i] = v;
    }
}

// The header builders refuse what no bitmap can hold: colour counts above
// 256, non-positive sizes and images above 2 GB.
YQEXPORT HRESULT YQAPI YqVideo_InitBitmapInfo(BITMAPINFOHEADER* h, int t, LONG w, LONG hgt, const RGBQUAD* colours,
                                              int count, DWORD* pcbImage)
{
    DWORD comp = 0, masks[3];
    // The cast keeps the low half of the result, the bits per pixel, and drops the compression
    // code.
    int bits = (int)(DWORD)YqPixelTypeToBitAttribs(t, &comp, nullptr, 0, masks);
    if (!bits || !h)
        return E_INVALIDARG;
    if (w <= 0 || hgt <= 0 || count > 256)
        return E_INVALIDARG;
    // Rows are rounded up to 32 bits: three pixels of 24 bits are 72 bits, which makes 3 words or
    // 12 bytes.
    LONGLONG size = (((LONGLONG)bits * w + 31) / 32) * 4 * hgt;
    if (size > 0x7FFFFFFFLL)
        return E_INVALIDARG;
    if (pcbImage)
        *pcbImage = (DWORD)size;
    if (count < 0)
        count = 0;
    // Bitfield types have their masks where the colours would be, so a colour count is discarded.
    // For other types up to 8 bits, no colours and no count select the full table size, whose
    // entries are not written here.
    if (comp == BI_BITFIELDS)
        count = 0;
    else if (!colours && count == 0 && bits <= 8)
        count = 1 << bits;
    // All checks come before this point, so a refused request leaves the header untouched.
    memset(h, 0, sizeof(*h));
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = w;
    h->biHeight = hgt;
    h->biPlanes = 1;
    h->biBitCount = (WORD)bits;
    h->biCompression = comp;
    h->biSizeImage = (DWORD)size;
    h->biClrUsed = (DWORD)count;
    // The caller must provide room behind the header, 12 bytes for masks or 4 per colour.
    if (comp == BI_BITFIELDS)
        memcpy(h + 1, masks, sizeof(masks));
    else if (colours && count)
        memcpy(h + 1, colours, (size_t)count * 4);
    return S_OK;
}

// Allocates header, table or masks, and pixels as one block and returns it locked, to be released
// with YqDibFree. The output pointer is null after any later failure.
YQEXPORT HRESULT YQAPI YqDibAlloc(BITMAPINFOHEADER** pp, int t, LONG w, LONG hgt, const RGBQUAD* colours, int count,
                                  DWORD flags)
{
    if (!pp)
        return E_POINTER;
    *pp = nullptr;
    // The header is built here first because the block size depends on it. 1024 bytes hold the 256
    // colours that the builder allows at most.
    union {
        BITMAPINFOHEADER h;
        BYTE raw[40 + 1024];
    } local;
    DWORD image = 0;
    HRESULT hr = YqVideo_InitBitmapInfo(&local.h, t, w, hgt, colours, count, &image);
    if (FAILED(hr))
        return hr;
    size_t head = 40 + (local.h.biCompression == BI_BITFIELDS ? 12 : 4 * (size_t)local.h.biClrUsed);
    // Only flag bit 0 clears the pixels; otherwise their contents are undefined.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | ((flags & 1) ? GMEM_ZEROINIT : 0), head + image);
    if (!g)
        return E_OUTOFMEMORY;
    void* p = GlobalLock(g);
    if (!p) {
        GlobalFree(g);
        return E_OUTOFMEMORY;
    }
    memcpy(p, local.raw, head);
    *pp = (BITMAPINFOHEADER*)p;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDibFree(BITMAPINFOHEADER* dib, int flag)
{
    (void)flag;
    if (!dib)
        return S_OK;
    // The handle is recovered from the pointer, so the caller must pass the address that
    // YqDibAlloc returned. One unlock matches its one lock.
    HGLOBAL g = GlobalHandle(dib);
    if (g) {
        GlobalUnlock(g);
        GlobalFree(g);
    }
    return S_OK;
}

YQEXPORT int YQAPI YqVideoDSP_ForceExternRef(void)
{
    return 0;
}

YQEXPORT HRESULT YQAPI YqVideo_GetAttribsText(const BITMAPINFOHEADER* header, char* text, DWORD_PTR)
{
    if (!header)
        return E_POINTER;
    if (text)
        YqPrintF(text, "$dx$dx%d", (int)header->biWidth, (int)header->biHeight, (int)header->biBitCount);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqVideo_GetAttribsTextEx(const BITMAPINFOHEADER* header, DWORD_PTR, char* text,
                                                DWORD_PTR spare2, DWORD_PTR)
{
    return YqVideo_GetAttribsText(header, text, spare2);
}
