// Copy and free calls of the description records.
#include <gtest/gtest.h>
#include "wavfixture.h"

namespace {

// The block is locked once and never unlocked here, so the pointer stays valid until the block is
// freed, and GlobalHandle can lead back from it to the handle. The fill byte gives the contents a
// value that a copy can be compared against.
void* block(SIZE_T size, BYTE fill)
{
    void* p = GlobalLock(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
    memset(p, fill, size);
    return p;
}

// GlobalHandle gives null for a pointer that belongs to no block, and the size test also rules out
// an empty one.
bool isLiveBlock(void* p)
{
    HGLOBAL h = GlobalHandle(p);
    return h && GlobalSize(h) > 0;
}

}  // namespace

TEST(FileRecords, StreamCopiesOwnDistinctBlocks)
{
    FileTypes list;
    YQSTREAMINFO src = {};
    src.kind = YQSTREAM_AUDIO;
    src.filterIndex = 0;
    WAVEFORMATEX adpcm = waveFormat(2, 2, 22050, 4);
    // cbSize counts the bytes after the 18-byte WAVEFORMATEX, so the block holds 18 + 6 = 24. The
    // last 6 keep the fill 0x11, and the compare over 24 bytes shows that they are copied too.
    adpcm.cbSize = 6;
    BYTE* fmt = (BYTE*)block(24, 0x11);
    memcpy(fmt, &adpcm, sizeof(adpcm));
    src.format = fmt;
    YQAUDIOEXTENSION* ext = (YQAUDIOEXTENSION*)block(32, 0x22);
    ext->size = 32;
    src.extension = ext;
    // The record starts uninitialised, so the copy call has to set every pointer that is compared
    // and freed below.
    YQSTREAMINFO copy;
    ASSERT_EQ(YqCopyStreamInfo(&copy, &src), S_OK);
    EXPECT_NE(copy.format, src.format);
    EXPECT_NE(copy.extension, src.extension);
    EXPECT_EQ(GlobalSize(GlobalHandle(copy.format)), 24u) << "18 bytes plus the extra size";
    EXPECT_EQ(memcmp(copy.format, src.format, 24), 0);
    EXPECT_EQ(memcmp(copy.extension, src.extension, 32), 0);
    // The source goes first on purpose: if the copy shared a block with it, the checks after this
    // would meet freed memory.
    EXPECT_EQ(YqFreeStreamInfo(&src), S_OK);
    EXPECT_EQ(src.format, nullptr);
    EXPECT_EQ(src.extension, nullptr);
    EXPECT_TRUE(isLiveBlock(copy.format));
    EXPECT_EQ(memcmp(copy.format, &adpcm, 18), 0) << "the copy outlives its source";
    EXPECT_EQ(YqFreeStreamInfo(&copy), S_OK);
}

TEST(FileRecords, VideoFormatSizes)
{
    FileTypes list;
    // Expected sizes are the 40-byte header plus what follows it: three 4-byte masks for
    // BI_BITFIELDS, or 4 bytes a colour. With 8 bits and no used count that is 256 * 4 = 1024,
    // with 16 used 64, and a count of 5000 is held to 256.
    struct { WORD bits; DWORD compression, used, want; } cases[] = {
        {32, BI_BITFIELDS, 0, 40 + 12}, {24, BI_RGB, 0, 40}, {8, BI_RGB, 0, 40 + 1024},
        {8, BI_RGB, 16, 40 + 64}, {4, BI_RGB, 0, 40 + 64}, {8, BI_RGB, 5000, 40 + 1024},
    };
    for (auto& c : cases) {
        // Each source has the largest size, 1064 bytes, so a copy of 52 or 104 bytes can only have
        // been measured from the header fields. The fill 0x5A stays in the colour table for the
        // compare.
        BITMAPINFOHEADER* bih = (BITMAPINFOHEADER*)block(40 + 1024, 0x5A);
        memset(bih, 0, 40);
        bih->biSize = 40;
        bih->biBitCount = c.bits;
        bih->biCompression = c.compression;
        bih->biClrUsed = c.used;
        YQSTREAMINFO src = {};
        src.kind = YQSTREAM_VIDEO;
        src.filterIndex = -1;
        src.format = bih;
        YQSTREAMINFO copy;
        ASSERT_EQ(YqCopyStreamInfo(&copy, &src), S_OK);
        EXPECT_EQ(GlobalSize(GlobalHandle(copy.format)), c.want) << c.bits << "/" << c.used;
        EXPECT_EQ(memcmp(copy.format, bih, c.want), 0);
        YqFreeStreamInfo(&copy);
        YqFreeStreamInfo(&src);
    }
}

TEST(FileRecords, FileInfoCopiesStreamsAndExtras)
{
    FileTypes list;
    YQFILEINFO src = {};
    src.type.extraSize = 5;
    src.type.extra = block(5, 1);
    src.extraSize = 7;
    src.extra = block(7, 2);
    src.streamCount = 2;
    // The stream array is itself a global block, filled with zeros so that pointers not set below
    // are null when the records are copied and freed.
    src.streams = (YQSTREAMINFO*)block(2 * sizeof(YQSTREAMINFO), 0);
    for (int i = 0; i < 2; ++i) {
        src.streams[i].kind = YQSTREAM_AUDIO;
        // The channel count is 1 for the first stream and 2 for the second, which tells their
        // copies apart. Only the first 16 bytes are stored, without cbSize, so the block ends
        // before that field.
        WAVEFORMATEX f = waveFormat(1, (WORD)(i + 1), 8000, 16);
        src.streams[i].format = block(16, 0);
        memcpy(src.streams[i].format, &f, 16);
    }
    YQFILEINFO copy;
    ASSERT_EQ(YqCopyFileInfo(&copy, &src), S_OK);
    EXPECT_NE(copy.type.extra, src.type.extra);
    EXPECT_NE(copy.extra, src.extra);
    EXPECT_NE(copy.streams, src.streams);
    EXPECT_NE(copy.streams[1].format, src.streams[1].format);
    EXPECT_EQ(((WAVEFORMATEX*)copy.streams[1].format)->nChannels, 2);
    EXPECT_EQ(YqFreeFileInfo(&src), S_OK);
    EXPECT_EQ(src.streams, nullptr);
    EXPECT_EQ(src.extra, nullptr);
    EXPECT_EQ(src.type.extra, nullptr);
    // Index 6 is the last of the 7 bytes, read after the source was freed.
    EXPECT_EQ(((BYTE*)copy.extra)[6], 2);
    EXPECT_EQ(YqFreeFileInfo(&copy), S_OK);

    // A count without an array frees nothing of the streams.
    YQFILEINFO empty = {};
    empty.streamCount = 3;
    EXPECT_EQ(YqFreeFileInfo(&empty), S_OK);
    // A zeroed stream record frees nothing.
    YQSTREAMINFO zero = {};
    EXPECT_EQ(YqFreeStreamInfo(&zero), S_OK);
}

TEST(FileRecords, TypeFormatAndCreateRecords)
{
    FileTypes list;
    YQFILEFORMATINFO f = {};
    f.extraSize = 3;
    f.extra = block(3, 9);
    YQFILEFORMATINFO g;
    ASSERT_EQ(YqCopyFileFormatInfo(&g, &f), S_OK);
    EXPECT_NE(g.extra, f.extra);
    YqFreeFileFormatInfo(&f);
    EXPECT_EQ(f.extra, nullptr);
    EXPECT_EQ(f.extraSize, 0u);
    EXPECT_EQ(((BYTE*)g.extra)[2], 9);
    YqFreeFileFormatInfo(&g);

    YQCREATEINFO ci = {};
    ci.templateData = block(16, 0);
    ci.templateSize = 16;
    EXPECT_EQ(YqFreeCreateInfo(&ci), S_OK);
    EXPECT_EQ(ci.templateData, nullptr);
    EXPECT_EQ(ci.templateSize, 0u);
}

TEST(FileRecords, StreamTypeNames)
{
    FileTypes list;
    // The named kinds are single bits. A combination such as 3 = 1 + 2 has no name of its own and
    // gets the same answer as the unlisted bit 16.
    struct { DWORD kind; const char* name; } cases[] = {
        {1, "Audio"}, {2, "Video"}, {4, "MIDI Stream"}, {8, "Text Stream"}, {3, "Unknown Stream"}, {16, "Unknown Stream"},
    };
    char text[64];
    for (auto& c : cases) {
        EXPECT_EQ(YqGetStreamTypeName(c.kind, text, sizeof(text)), S_OK);
        EXPECT_STREQ(text, c.name);
    }
    // A size of 4 leaves room for three characters and the terminator, and the cut is not reported
    // as an error.
    EXPECT_EQ(YqGetStreamTypeName(2, text, 4), S_OK);
    EXPECT_STREQ(text, "Vid") << "cut to the buffer";
    EXPECT_EQ(YqFileIO_GetCodecName(0, text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "Uncompressed Video");
    EXPECT_EQ(YqFileIO_GetCodecName(mmioFOURCC('D', 'I', 'B', ' '), text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "Uncompressed Video");
    EXPECT_EQ(YqFileIO_GetCodecName(mmioFOURCC('q', 'z', '9', '7'), text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "qz97") << "an unknown handler keeps its four characters";
}
