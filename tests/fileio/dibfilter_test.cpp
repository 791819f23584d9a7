// The DIB file filter: bitmap files read as one-frame video streams, with
// their headers as packed DIBs, and written from a video source.
#include <gtest/gtest.h>
#include "test_paths.h"
#include "wavfixture.h"
#include "talunk.h"

namespace {

// The DIB filter of the list, found by its name.
IYqFileFilter* dibFilter()
{
    // Cookies are walked from 0 upwards until GetFilter fails, so a list without this filter ends
    // in nullptr, which the callers check with ASSERT_NE. The name decides, not the position in
    // the list.
    for (LONG cookie = 0;; ++cookie) {
        IYqFileFilter* f = nullptr;
        if (FAILED(YqFileIO_GetFilter(&f, cookie)))
            return nullptr;
        char name[64] = {};
        f->GetName(name, sizeof name);
        if (strcmp(name, "Device Independent Bitmap (DIB)") == 0)
            return f;
    }
}

// A bitmap file by hand: file header, info header (40 bytes, or the 12-byte
// core header), colours (4 or 3 bytes each), optional gap, rows.
std::vector<unsigned char> bitmap(int bits, LONG w, LONG h, int colours, bool core = false, DWORD imageSize = 0,
                                  size_t gap = 0, DWORD compression = BI_RGB)
{
    // A row is rounded up to whole 32-bit units: 24 bits at width 5 make 120 bits, (120 + 31) / 32
    // = 4 units, so 16 bytes, the last of them padding.
    const size_t row = ((size_t)bits * w + 31) / 32 * 4;
    const size_t entry = core ? 3 : 4;
    const size_t masks = compression == BI_BITFIELDS ? 12 : 0;
    const size_t header = core ? 12 : 40;
    // Where the rows begin: 24-bit with a gap of 6 gives 14 + 40 + 6 = 60, and a core header with
    // 256 colours gives 14 + 12 + 768 = 794.
    const size_t offset = 14 + header + masks + colours * entry + gap;
    Bytes b;
    b.str("BM", 2).u32((unsigned long)(offset + row * h)).u32(0).u32((unsigned long)offset);
    // The core header stores width and height as 16-bit values, low byte first, and has no fields
    // for compression, image size or number of colours.
    if (core) {
        b.u32(12);
        b.v.push_back((unsigned char)w), b.v.push_back((unsigned char)(w >> 8));
        b.v.push_back((unsigned char)h), b.v.push_back((unsigned char)(h >> 8));
        b.v.push_back(1), b.v.push_back(0), b.v.push_back((unsigned char)bits), b.v.push_back(0);
    } else {
        // The colour count goes out as given, so an 8-bit bitmap made with 0 colours carries
        // biClrUsed 0 and no colour table.
        b.u32(40).u32(w).u32(h);
        b.v.push_back(1), b.v.push_back(0), b.v.push_back((unsigned char)bits), b.v.push_back(0);
        b.u32(compression).u32(imageSize).u32(2835).u32(2835).u32(colours).u32(0);
    }
    // The 5-6-5 masks for red, green and blue stand between the info header and the colours, which
    // is why the offset above counts 12 bytes for them.
    if (masks)
        b.u32(0xF800).u32(0x07E0).u32(0x001F);
    // Entries are stored blue, green, red as (i * 3, i * 5, i), each cut to a byte. Three
    // different factors make a swapped channel show up in a comparison.
    for (int i = 0; i < colours; ++i) {
        b.v.push_back((unsigned char)(i * 3)), b.v.push_back((unsigned char)(i * 5)), b.v.push_back((unsigned char)i);
        if (!core)
            b.v.push_back(0);
    }
    // The gap gets a byte value of its own, so a reader that takes the bits from right behind the
    // header instead of from the stored offset returns visibly different data.
    b.fill(gap, 0xCC);
    // Rows follow in file order, and the padding bytes take part in the pattern too, so whole rows
    // can be compared with memcmp. Values wrap at 256.
    for (LONG y = 0; y < h; ++y)
        for (size_t x = 0; x < row; ++x)
            b.v.push_back((unsigned char)(x * 7 + y * 13 + 1));
    return b.v;
}

// Opens a file and its stream 0 for the length of a scope. The FileTypes object and the filter
// must outlive it; the tests declare the list first, so it is destroyed last.
struct Opened {
    IYqFileFilter* f;
    YQFILTERFILE file = 0;
    YQFILTERSTREAM stream = 0;
    Opened(IYqFileFilter* filter, const std::string& path) : f(filter)
    {
        // EXPECT is used because ASSERT returns from the function and cannot stand in a
        // constructor. A failed open therefore leaves stream at 0, and a test that needs the
        // stream has to check it.
        EXPECT_EQ(f->Open(path.c_str(), 0, &file), S_OK);
        if (file) {
            EXPECT_EQ(f->OpenStream(file, 0, 0, nullptr, &stream), S_OK);
        }
    }
    ~Opened()
    {
        // The stream belongs to the open file, so it is closed before the file. Handles still 0
        // after a failed open are skipped.
        if (stream)
            f->CloseStream(stream);
        if (file)
            f->Close(file);
    }
};

// A source of bytes that reports what it was asked for.
std::vector<unsigned char> readBack(const std::string& path)
{
    std::vector<unsigned char> v;
    HANDLE h = openForReading(path);
    DWORD size = GetFileSize(h, nullptr), got = 0;
    v.resize(size);
    // An empty file leaves the vector empty, and data() of an empty vector need not point to
    // anything, so the read is skipped.
    if (size)
        ReadFile(h, v.data(), size, &got, nullptr);
    CloseHandle(h);
    return v;
}

}  // namespace

TEST(DibFilter, DescribesItselfAndSniffsBitmaps)
{
    FileTypes list;
    IYqFileFilter* f = dibFilter();
    ASSERT_NE(f, nullptr);
    char text[128];
    f->GetFilterString(text, sizeof text);
    EXPECT_STREQ(text, "DIB Format (*.bmp,*.dib)|*.bmp;*.dib|");
    DWORD caps = 0, kinds = 0;
    f->GetCaps(&caps);
    f->GetStreamKinds(&kinds);
    EXPECT_EQ(caps, 3u);
    EXPECT_EQ(kinds, 2u);
    YQFILEFORMATINFO fmt = {};
    EXPECT_EQ(f->GetFormatInfo(0, &fmt), S_OK);
    EXPECT_STREQ(fmt.name, "Uncompressed Video");
    EXPECT_EQ(f->GetFormatInfo(1, &fmt), E_INVALIDARG);

    // The refused bitmaps are valid ones with a single thing spoiled. Byte 14 is the low byte of
    // the header size, byte 18 that of the width, and bytes 46 and 47 are the low half of
    // biClrUsed: 0x2C and 1 give 0x12C = 300, more than 8 bits can address. The 1-bit bitmap has
    // 54 + 4 = 58 bytes before it is cut to 50.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        BOOL sniffed;
    } cases[] = {
        {"a 24-bit bitmap", bitmap(24, 5, 3, 0), TRUE},
        {"a core-header bitmap", bitmap(8, 20, 2, 256, true), TRUE},
        {"BM and less than 54 bytes", [] { auto b = bitmap(1, 1, 1, 0); b.resize(50); return b; }(), FALSE},
        {"a WAV file", Bytes().fourcc("RIFF").u32(36).fourcc("WAVE").fill(60).v, FALSE},
        {"a header of 20 bytes", [] { auto b = bitmap(24, 5, 3, 0); b[14] = 20; return b; }(), FALSE},
        {"bits cut short", [] { auto b = bitmap(24, 50, 30, 0); b.resize(b.size() - 10); return b; }(), FALSE},
        {"a width of 0", [] { auto b = bitmap(24, 5, 3, 0); b[18] = 0; return b; }(), FALSE},
        {"300 colours", [] { auto b = bitmap(8, 5, 3, 0); b[46] = 0x2C; b[47] = 1; return b; }(), FALSE},
    };
    for (const auto& c : cases) {
        TempFile t(c.bytes);
        HANDLE h = openForReading(t.path());
        EXPECT_EQ(f->Sniff(h, t.path().c_str()), c.sniffed) << c.what;
        CloseHandle(h);
    }
    EXPECT_FALSE(f->Sniff(INVALID_HANDLE_VALUE, nullptr));
}

TEST(DibFilter, ReadsOneFrameAsAPackedDib)
{
    FileTypes list;
    IYqFileFilter* f = dibFilter();
    ASSERT_NE(f, nullptr);
    // Width 7 at 24 bits takes 21 bytes, padded to 24, so three rows make 72. The image size is
    // left at 0 for the filter to compute, and the gap moves the bits to 60.
    TempFile t(bitmap(24, 7, 3, 0, false, 0, 6));
    Opened o(f, t.path());
    ASSERT_NE(o.stream, 0u);
    YQSTREAMINFO si;
    ASSERT_EQ(f->GetStreamInfo(o.stream, &si, 0), S_OK);
    EXPECT_EQ(si.kind, 2u);
    EXPECT_EQ(si.frameRate, 15.0);
    EXPECT_EQ(si.frameCount, 1);
    // Lengths count in units of 100 ns: 10,000,000 / 15 = 666,666.67, rounded to the nearest unit.
    EXPECT_EQ(si.length, 666667) << "one frame at 15 frames per second";
    EXPECT_STREQ(si.name, "Stream #0");
    const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)si.format;
    EXPECT_EQ(h->biSizeImage, 24u * 3) << "computed when the header gives 0";
    EXPECT_EQ(h->biWidth, 7);
    f->FreeStreamInfo(&si);
    EXPECT_EQ(si.format, nullptr);

    void* bits = nullptr;
    ASSERT_EQ(f->ReadFrame(o.stream, &bits, nullptr), S_OK);
    const std::vector<unsigned char> file = bitmap(24, 7, 3, 0, false, 0, 6);
    EXPECT_EQ(memcmp(bits, &file[54 + 6], 72), 0) << "the gap before the bits is skipped";
    // A 24-bit picture has no colour table, so stepping back 40 bytes from the bits has to land on
    // the start of the header. With a palette the distance would be larger.
    const BITMAPINFOHEADER* cached = (const BITMAPINFOHEADER*)((BYTE*)bits - 40);
    EXPECT_EQ(cached->biSize, 40u) << "the header is right before the bits";
    // The first read moved the stream past frame 0, so this one must fail until the Seek below
    // rewinds it.
    void* again = nullptr;
    EXPECT_EQ(f->ReadFrame(o.stream, &again, nullptr), YQ_E_READ) << "past the single frame";
    LONGLONG at = -1;
    EXPECT_EQ(f->Seek(o.stream, 0, YQSEEK_SET, &at), S_OK);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(f->ReadFrame(o.stream, &again, nullptr), S_OK);
    EXPECT_EQ(again, bits) << "the cached picture, not read again";
    // 7 is no seek origin and must be refused, while an offset of 1 from the end of this one-frame
    // stream has to land on frame 0.
    EXPECT_EQ(f->Seek(o.stream, 0, 7, &at), E_INVALIDARG);
    EXPECT_EQ(f->Seek(o.stream, 1, YQSEEK_END, &at), S_OK);
    EXPECT_EQ(at, 0);
    LONGLONG length = 0;
    EXPECT_EQ(f->GetLength(o.stream, &length), S_OK);
    EXPECT_EQ(length, 1);
    // The file has a single stream, so index 1 must be refused.
    YQFILTERSTREAM second = 0;
    EXPECT_EQ(f->OpenStream(o.file, 1, 0, nullptr, &second), E_INVALIDARG);
}

TEST(DibFilter, CoreHeadersReadAsFullHeadersWithFourByteColours)
{
    FileTypes list;
    IYqFileFilter* f = dibFilter();
    ASSERT_NE(f, nullptr);
    TempFile t(bitmap(8, 20, 2, 256, true));
    Opened o(f, t.path());
    YQSTREAMINFO si;
    ASSERT_EQ(f->GetStreamInfo(o.stream, &si, 0), S_OK);
    // The core header stores no colour count, so the 256 expected below has to come from the 8-bit
    // depth. The pointer is good only until FreeStreamInfo.
    const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)si.format;
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 20);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biClrUsed, 256u);
    const RGBQUAD* c = (const RGBQUAD*)(h + 1);
    // The casts wrap as the builder's do: 765 becomes 253 and 1275 becomes 251. Reading the 3-byte
    // entries as 4-byte ones would shift every colour after the first.
    EXPECT_EQ(c[255].rgbBlue, (BYTE)(255 * 3));
    EXPECT_EQ(c[255].rgbGreen, (BYTE)(255 * 5));
    EXPECT_EQ(c[255].rgbRed, 255);
    EXPECT_EQ(c[255].rgbReserved, 0);
    EXPECT_EQ(c[1].rgbRed, 1);
    f->FreeStreamInfo(&si);
}

TEST(DibFilter, WritesTheFirstFrameOfItsSource)
{
    FileTypes list;
    IYqFileFilter* f = dibFilter();
    ASSERT_NE(f, nullptr);
    // An 8-bit picture with a palette given as clrUsed 0: all 256 colours go out.
    BITMAPINFOHEADER* dib = nullptr;
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = {(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
    ASSERT_EQ(YqDibAlloc(&dib, YQPIXEL_PAL8, 10, 4, pal, 256, 1), S_OK);
    dib->biClrUsed = 0;
    // Ten 8-bit pixels are padded to a row of 12 bytes, and four rows make 48.
    const DWORD image = 12 * 4;
    std::vector<unsigned char> pixels(image);
    for (DWORD i = 0; i < image; ++i)
        pixels[i] = (unsigned char)(i * 5);
    IStream* source = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &source), S_OK);
    ULONG done = 0;
    // The write leaves the stream's position at its end and nothing here rewinds it, so the
    // comparison below relies on the filter reading from the start by itself.
    source->Write(pixels.data(), image, &done);

    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "dibfilter_write.bmp";
    YQFILTERFILE file = 0;
    ASSERT_EQ(f->Create(path.c_str(), 0, &file, nullptr, 0), S_OK);
    // Saving without a stream must fail yet leave the file usable, since the same handle goes on
    // to take a stream. The same holds for the refused null source below.
    EXPECT_EQ(f->SaveData(file, nullptr, nullptr), YQ_E_WRITE) << "no stream yet";
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_VIDEO;
    si.format = dib;
    EXPECT_EQ(f->AddStream(file, 0, nullptr, nullptr, &si), E_INVALIDARG);
    ASSERT_EQ(f->AddStream(file, 0, source, nullptr, &si), S_OK);
    YqDibFree(dib, 0);  // the filter keeps its own copy
    EXPECT_EQ(f->SaveData(file, nullptr, nullptr), S_OK);
    EXPECT_EQ(f->Close(file), S_OK);
    source->Release();

    const std::vector<unsigned char> b = readBack(path);
    // The full palette takes 256 * 4 = 1024 bytes, so the bits start at 1078 and the file has 1078
    // + 48 = 1126 bytes.
    const DWORD offset = 14 + 40 + 1024;
    ASSERT_EQ(b.size(), offset + image);
    DWORD fileSize, bitsOffset;
    memcpy(&fileSize, &b[2], 4);
    memcpy(&bitsOffset, &b[10], 4);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(fileSize, offset + image);
    EXPECT_EQ(bitsOffset, offset);
    EXPECT_EQ(memcmp(&b[offset], pixels.data(), image), 0);
    // This byte is the blue value of entry 200, which the palette above sets to the index itself.
    EXPECT_EQ(b[14 + 40 + 4 * 200], 200) << "the palette went out";

    // Read back through the filter.
    Opened o(f, path);
    void* bits = nullptr;
    ASSERT_EQ(f->ReadFrame(o.stream, &bits, nullptr), S_OK);
    EXPECT_EQ(memcmp(bits, pixels.data(), image), 0);

    // A source that gives nothing stores nothing and says so.
    IStream* empty = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &empty), S_OK);
    BITMAPINFOHEADER h24 = {sizeof h24, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // The old format pointer refers to the DIB freed above, so it has to be replaced before si is
    // used again.
    si.format = &h24;
    const std::string emptyPath = std::string(dir) + "dibfilter_empty.bmp";
    ASSERT_EQ(f->Create(emptyPath.c_str(), 0, &file, nullptr, 0), S_OK);
    ASSERT_EQ(f->AddStream(file, 0, empty, nullptr, &si), S_OK);
    // The empty source is accepted by AddStream and found out only when the save reads it. The
    // file still has to be closed after the failure, and before it is deleted.
    EXPECT_EQ(f->SaveData(file, nullptr, nullptr), YQ_E_READ);
    f->Close(file);
    empty->Release();
    DeleteFileA(emptyPath.c_str());
}

// Windows half of interop/dib_test.py: every in_*.bmp read through the
// filter and its picture converted by the kernel into 32-bit pixels
// (name.bgra, top row first), and a 24-bit bitmap written for the tools.
TEST(DISABLED_DibInterop, ReadAndWrite)
{
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    FileTypes list;
    IYqFileFilter* f = dibFilter();
    ASSERT_NE(f, nullptr);
    for (const std::string& name : filesMatching(out, "in_*.bmp")) {
        const std::string path = out + "\\" + name;
        // The file also has to open through the library's general entry point. That handle is
        // closed at once, and the reading is done on the filter itself.
        HYQFILE file = nullptr;
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK) << name;
        YqCloseFile(file);
        Opened o(f, path);
        ASSERT_NE(o.stream, 0u) << name;
        void* bits = nullptr;
        ASSERT_EQ(f->ReadFrame(o.stream, &bits, nullptr), S_OK) << name;
        YQSTREAMINFO si;
        ASSERT_EQ(f->GetStreamInfo(o.stream, &si, 0), S_OK);
        const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)si.format;
        // A negative biHeight marks a picture stored top row first, so the size is taken from its
        // absolute value and the sign is looked at again when the rows are ordered.
        const LONG w = h->biWidth, hgt = h->biHeight < 0 ? -h->biHeight : h->biHeight;
        BITMAPINFOHEADER* rgba = nullptr;
        ASSERT_EQ(YqDibAlloc(&rgba, YQPIXEL_RGBA32, w, hgt, nullptr, 0, 1), S_OK);
        // The pixels follow the 40-byte header and either three 4-byte masks or the colour table,
        // whichever the allocated 32-bit DIB uses.
        BYTE* dst = (BYTE*)rgba + 40 + (rgba->biCompression == BI_BITFIELDS ? 12 : 4 * rgba->biClrUsed);
        EXPECT_EQ(YqDibCopy(rgba, dst, nullptr, nullptr, h, bits, nullptr, nullptr, 0), S_OK) << name;
        // The copy lets rows be reordered without overwriting ones still to be read. Only a
        // positive source height flips them: with 6 rows, output row 0 comes from row 5.
        std::vector<BYTE> top(dst, dst + (size_t)w * 4 * hgt);
        if (h->biHeight > 0)  // bottom-up: rows to the top-first order of the tools
            for (LONG y = 0; y < hgt; ++y)
                memcpy(&top[(size_t)y * w * 4], dst + (size_t)(hgt - 1 - y) * w * 4, (size_t)w * 4);
        ASSERT_TRUE(writeWholeFile(out + "\\" + name + ".bgra", top.data(), top.size()));
        YqDibFree(rgba, 0);
        f->FreeStreamInfo(&si);
    }
    // A 24-bit bitmap of known pixels (b, g, r) = (x * 9, y * 20, x + y).
    const LONG w = 13, hgt = 6, pitch = 40;
    // 13 pixels of 3 bytes take 39 bytes, padded to the pitch of 40. The vector starts zeroed, so
    // the padding byte of each row stays 0.
    std::vector<unsigned char> pixels((size_t)pitch * hgt);
    for (LONG y = 0; y < hgt; ++y)
        for (LONG x = 0; x < w; ++x) {
            // Rows are stored bottom-up: y = 0, the top row, goes to (6 - 1 - 0) * 40 = 200, the
            // last row in memory.
            unsigned char* p = &pixels[(size_t)(hgt - 1 - y) * pitch + x * 3];
            p[0] = (unsigned char)(x * 9), p[1] = (unsigned char)(y * 20), p[2] = (unsigned char)(x + y);
        }
    IStream* source = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &source), S_OK);
    ULONG done = 0;
    source->Write(pixels.data(), (ULONG)pixels.size(), &done);
    BITMAPINFOHEADER h = {sizeof h, w, hgt, 1, 24, BI_RGB, 0, 2835, 2835, 0, 0};
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_VIDEO;
    si.format = &h;
    YQFILTERFILE file = 0;
    ASSERT_EQ(f->Create((out + "\\written.bmp").c_str(), 0, &file, nullptr, 0), S_OK);
    ASSERT_EQ(f->AddStream(file, 0, source, nullptr, &si), S_OK);
    EXPECT_EQ(f->SaveData(file, nullptr, nullptr), S_OK);
    f->Close(file);
    source->Release();
}
