// Pixel types, header builders and the packed DIB.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "talunk.h"

namespace {

// The masks sit directly behind the 40-byte header, where a BI_BITFIELDS header has its three
// colour masks. Passing &x.h therefore gives the tested functions masks they can read inside this
// struct.
struct HeaderWithMasks {
    BITMAPINFOHEADER h;
    DWORD masks[3];
};

// Builds an 8 by 4 header that is valid apart from what the arguments choose. The memset leaves
// the other fields, biClrUsed among them, at 0, so a test can damage one field at a time.
HeaderWithMasks header(DWORD comp, WORD bits, DWORD r = 0, DWORD g = 0, DWORD b = 0)
{
    HeaderWithMasks x;
    memset(&x, 0, sizeof(x));
    x.h.biSize = 40;
    x.h.biWidth = 8;
    x.h.biHeight = 4;
    x.h.biPlanes = 1;
    x.h.biBitCount = bits;
    x.h.biCompression = comp;
    x.masks[0] = r;
    x.masks[1] = g;
    x.masks[2] = b;
    return x;
}

}  // namespace

TEST(PixelTypes, HeadersClassify)
{
    // The depth alone does not settle the type: 32 bits is 28 as BI_RGB, 22 as YQ_BI_YQGS and 29
    // as YQ_BI_YQDB. With BI_BITFIELDS the masks decide, and a set that matches no known layout,
    // such as 0x0F00, 0x00F0, 0x000F, gives 0.
    struct Case {
        DWORD comp;
        WORD bits;
        DWORD r, g, b;
        int type;
    } cases[] = {
        {BI_RGB, 1, 0, 0, 0, 16},           {YQ_BI_YQGS, 1, 0, 0, 0, 17},
        {YQ_BI_YQGS, 2, 0, 0, 0, 18},       {YQ_BI_YQGS, 4, 0, 0, 0, 19},
        {YQ_BI_YQGS, 8, 0, 0, 0, 20},       {YQ_BI_YQGS, 16, 0, 0, 0, 21},
        {YQ_BI_YQGS, 32, 0, 0, 0, 22},      {BI_RGB, 4, 0, 0, 0, 23},
        {BI_RGB, 8, 0, 0, 0, 24},           {BI_RGB, 16, 0, 0, 0, 25},
        {BI_BITFIELDS, 16, 0x7C00, 0x03E0, 0x001F, 25},
        {BI_BITFIELDS, 16, 0xF800, 0x07E0, 0x001F, 26},
        {BI_BITFIELDS, 16, 0x0F00, 0x00F0, 0x000F, 0},
        {BI_RGB, 24, 0, 0, 0, 27},          {BI_RGB, 32, 0, 0, 0, 28},
        {BI_BITFIELDS, 32, 0xFF0000, 0xFF00, 0xFF, 28},
        {BI_BITFIELDS, 32, 0x3FF00000, 0xFFC00, 0x3FF, 30},
        {BI_BITFIELDS, 32, 0xFF0000, 0xFF00, 0x3FF, 0},
        {YQ_BI_YQDB, 32, 0, 0, 0, 29},      {YQ_BI_YQDB, 64, 0, 0, 0, 31},
        {YQ_BI_YQDB, 128, 0, 0, 0, 32},     {YQ_BI_YQDB, 24, 0, 0, 0, 0},
        {YQ_BI_YQGS, 64, 0, 0, 0, 0},       {BI_RLE8, 8, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HeaderWithMasks x = header(c.comp, c.bits, c.r, c.g, c.b);
        EXPECT_EQ(YqGetPixelType(&x.h), c.type) << "compression " << c.comp << " bits " << c.bits;
        // A header without a pixel type counts as compressed, even one that only has unknown
        // masks.
        EXPECT_EQ(YqVideo_IsCompressed(&x.h), c.type ? 0 : 1);
    }
}

TEST(PixelTypes, DamagedHeadersAreRefused)
{
    // Each case starts again from a header that classifies, so a result of 0 can only come from
    // the one property changed after it.
    HeaderWithMasks x = header(BI_RGB, 24);
    x.h.biHeight = -4;
    EXPECT_EQ(YqGetPixelType(&x.h), 0);
    x = header(BI_RGB, 24);
    x.h.biWidth = 0;
    EXPECT_EQ(YqGetPixelType(&x.h), 0);
    x = header(BI_RGB, 8);
    // Eight bits can index 256 colours, so 257 is the first count that is too large.
    x.h.biClrUsed = 257;
    EXPECT_EQ(YqGetPixelType(&x.h), 0);
    x = header(BI_RGB, 32);
    // At 4 bytes a pixel this is 40,000,000,000 bytes, far more than a 32-bit size can hold.
    x.h.biWidth = 100000;
    x.h.biHeight = 100000;
    EXPECT_EQ(YqGetPixelType(&x.h), 0);
    x = header(BI_RGB, 24);
    // Less than the 40 bytes of a BITMAPINFOHEADER, so the later fields cannot be relied on.
    x.h.biSize = 12;
    EXPECT_EQ(YqGetPixelType(&x.h), 0);
    x = header(BI_RGB, 24);
    x.h.biPlanes = 3;
    EXPECT_EQ(YqGetPixelType(&x.h), 0);
    // The image operations refuse them too.
    tYQPIXEL64 px;
    x = header(BI_RGB, 24);
    x.h.biHeight = -4;
    EXPECT_EQ(YqDibGetPixel(&x.h, nullptr, nullptr, 0, 0, &px), E_NOTIMPL);

    // Room for the header and 256 colour entries of 4 bytes; the 300 passed below is beyond that.
    BYTE area[40 + 1024];
    EXPECT_EQ(YqVideo_InitBitmapInfo((BITMAPINFOHEADER*)area, 24, 4, 4, nullptr, 300, nullptr), E_INVALIDARG);
    EXPECT_EQ(YqVideo_InitBitmapInfo((BITMAPINFOHEADER*)area, 27, -4, 4, nullptr, 0, nullptr), E_INVALIDARG);
    // The junk start value makes it visible that a failed allocation sets the pointer to null.
    // Type 32 takes 16 bytes a pixel, so this size would need 57,600,000,000 bytes.
    BITMAPINFOHEADER* dib = (BITMAPINFOHEADER*)1;
    EXPECT_EQ(YqDibAlloc(&dib, 32, 60000, 60000, nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(YqDibAlloc(&dib, 33, 4, 4, nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(dib, nullptr);
}

TEST(PixelTypes, AllocLaysOutThePackedDib)
{
    BITMAPINFOHEADER* dib = nullptr;
    // Five 8-bit pixels take 5 bytes, and rows are padded to a multiple of 4, hence 8 bytes a row
    // and 24 for three rows. The colour table adds 256 * 4 = 1024 bytes.
    ASSERT_EQ(YqDibAlloc(&dib, 24, 5, 3, nullptr, 0, 1), S_OK);
    EXPECT_EQ(dib->biClrUsed, 256u);
    EXPECT_EQ(dib->biSizeImage, 8u * 3);
    // GlobalSize may report more than was asked for, so the size is only checked from below.
    EXPECT_GE(GlobalSize(GlobalHandle(dib)), (SIZE_T)(40 + 1024 + 8 * 3));
    EXPECT_EQ(YqDibFree(dib, 0), S_OK);

    // Three 16-bit pixels take 6 bytes, padded to 8. The three masks bring the header part to 40 +
    // 12 = 52 bytes, and they are not counted as colours in biClrUsed.
    ASSERT_EQ(YqDibAlloc(&dib, 26, 3, 2, nullptr, 0, 1), S_OK);
    EXPECT_EQ(dib->biCompression, (DWORD)BI_BITFIELDS);
    const DWORD* m = (const DWORD*)(dib + 1);
    EXPECT_EQ(m[0], 0xF800u);
    EXPECT_EQ(m[1], 0x07E0u);
    EXPECT_EQ(m[2], 0x001Fu);
    EXPECT_EQ(dib->biClrUsed, 0u);
    EXPECT_GE(GlobalSize(GlobalHandle(dib)), (SIZE_T)(52 + 8 * 2));
    EXPECT_EQ(YqGetPixelType(dib), 26);
    YqDibFree(dib, 0);

    // Both types have a pitch of 12 here: three 24-bit pixels take 9 bytes and are padded, three
    // 32-bit pixels take 12 exactly.
    for (int t : {27, 29}) {
        ASSERT_EQ(YqDibAlloc(&dib, t, 3, 2, nullptr, 0, 0), S_OK);
        tYQDIBINFOEXT ext;
        ASSERT_EQ(YqInitDibInfoExtension(&ext, dib, 7, 0), S_OK);
        EXPECT_EQ(ext.lPitch, 12) << t;
        EXPECT_EQ(ext.dwValue, 7u);
        EXPECT_EQ(YqGetPixelType(dib), t);
        YqDibFree(dib, 0);
    }
    EXPECT_EQ(YqDibFree(nullptr, 0), S_OK);
}

TEST(PixelTypes, BitAttributesAndTexts)
{
    YQVIDEOEXTENSION ext;
    // The fill pattern tells fields the call wrote from fields it left alone.
    memset(&ext, 0x5A, sizeof(ext));
    DWORD comp = 0;
    // The result carries two values: the bit count in the low half and the compression in the high
    // half.
    ULONGLONG r = YqPixelTypeToBitAttribs(20, &comp, &ext, 64, nullptr);
    EXPECT_EQ((DWORD)r, 8u);
    EXPECT_EQ((DWORD)(r >> 32), (DWORD)YQ_BI_YQGS);
    EXPECT_EQ(comp, (DWORD)YQ_BI_YQGS);
    EXPECT_EQ(ext.cbSize, 64u);
    EXPECT_EQ(ext.eSpace, 4096u);
    EXPECT_EQ(ext.eInterlace, -1);
    EXPECT_EQ(ext.dPixelAspect, 1.0);
    YQVIDEOEXTENSION untouched;
    memset(&untouched, 0x5A, sizeof(untouched));
    // One byte short of the 64 accepted above: the call returns 0 and the first byte keeps its
    // fill.
    EXPECT_EQ(YqPixelTypeToBitAttribs(20, nullptr, &untouched, 63, nullptr), 0u);
    EXPECT_EQ(((BYTE*)&untouched)[0], 0x5A);

    DWORD masks[3];
    YqPixelTypeToBitAttribs(30, &comp, nullptr, 0, masks);
    EXPECT_EQ(comp, (DWORD)BI_BITFIELDS);
    EXPECT_EQ(masks[0], 0x3FF00000u);
    BYTE bits[4];
    EXPECT_EQ(YqGetPixelBitsPerChannel(32, bits), 128);
    EXPECT_EQ(YqGetPixelBitsPerChannel(26, bits), 16);
    EXPECT_EQ(bits[1], 6);
    EXPECT_EQ(YqGetPixelBitsPerChannel(19, bits), 4);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[3], 4);
    // bits[3] still holds 4 from the call before, so the 0 shows that an unknown type clears it.
    EXPECT_EQ(YqGetPixelBitsPerChannel(40, bits), 0);
    EXPECT_EQ(bits[3], 0);

    EXPECT_EQ(YqCountBits(0xF0F0), 8);
    // Three ones from bit 4 up are 0x70; the high half holds the next free bit, 0x80, from which a
    // following field could start. No ones give 0 in both halves.
    ULONGLONG m = YqCreateBitMask(4, 3);
    EXPECT_EQ((DWORD)m, 0x70u);
    EXPECT_EQ((DWORD)(m >> 32), 0x80u);
    EXPECT_EQ(YqCreateBitMask(4, 0), 0u);

    char text[32];
    YqVideo_GetFormatText(BI_RLE8, text, sizeof(text));
    EXPECT_EQ(strlen(text), 4u);
    YqVideo_GetFormatText(YQ_BI_YQGS, text, sizeof(text));
    EXPECT_STREQ(text, "Grayscale");
    // Four bytes hold three characters and the terminating zero.
    YqVideo_GetFormatText(BI_BITFIELDS, text, 4);
    EXPECT_STREQ(text, "RGB");
}

TEST(PixelTypes, AttributeTextGroupsTheSizes)
{
    char probe[64];
    YqPrintF(probe, "$d", 1000);
    // Digit grouping can differ between systems, and the texts expected below contain commas.
    if (std::string(probe) != "1,000")
        GTEST_SKIP() << "thousands are not grouped with commas here: " << probe;
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof(h);
    h.biWidth = 1920;
    h.biHeight = 1080;
    h.biBitCount = 32;
    char text[64] = "x";
    EXPECT_EQ(YqVideo_GetAttribsText(&h, text, 0), S_OK);
    EXPECT_STREQ(text, "1,920x1,080x32");
    // Clears the first result, so that the second call cannot pass on text left over from it.
    memset(text, 0, sizeof text);
    EXPECT_EQ(YqVideo_GetAttribsTextEx(&h, 0, text, 0, 0), S_OK);
    EXPECT_STREQ(text, "1,920x1,080x32");
    EXPECT_EQ(YqVideo_GetAttribsText(&h, nullptr, 0), S_OK);
    EXPECT_EQ(YqVideo_GetAttribsText(nullptr, text, 0), E_POINTER);
}
