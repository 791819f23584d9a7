// bmpadapter.cpp - the DIB file filter in the campaign: bitmap files with
// palettes, bit fields, core headers and gaps before the bits, described,
// opened and their one frame read through the video stream, every byte of
// the picture the format promises touched.
#include "campaign.h"
#include "yqfileio.h"

namespace mutation {
namespace {

// One bitmap to build. core picks the 12-byte header with three-byte palette entries over the
// 40-byte header with four-byte ones; gap counts the filler bytes between the palette and the
// picture.
struct Layout {
    const char* name;
    int bits;
    long width, height;
    int colours;
    bool core;
    DWORD compression;
    size_t gap;
};

// Appends the low bytes of x, lowest first: put(v, 200, 2) adds C8 00. bytes must stay within 4,
// as a 32-bit value cannot be shifted by 32.
void put(std::vector<uint8_t>& v, uint32_t x, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back((uint8_t)(x >> (8 * i)));
}

Sample bitmapSample(const Layout& l)
{
    const size_t header = l.core ? 12 : 40;
    const size_t masks = l.compression == BI_BITFIELDS ? 12 : 0;
    const size_t colourBytes = (size_t)l.colours * (l.core ? 3 : 4);
    // The 4-bit layout gives 14 + 40 + 0 + 64 + 10 = 128.
    const size_t offset = 14 + header + masks + colourBytes + l.gap;
    // Rows are padded to four bytes: 11 pixels of 24 bits are 264 bits, so 9 double words or 36
    // bytes a row, and 252 bytes for 7 rows.
    const size_t image = ((size_t)l.bits * l.width + 31) / 32 * 4 * l.height;
    Sample s{l.name, {}, {}, {}};
    std::vector<uint8_t>& v = s.bytes;
    v.push_back('B'), v.push_back('M');
    put(v, (uint32_t)(offset + image), 4), put(v, 0, 4), put(v, (uint32_t)offset, 4);
    // Field offsets are constants counted from the start of the file, so they must change together
    // with the order of the put calls.
    s.fields.push_back({2, 4, "file.size"});
    s.fields.push_back({10, 4, "file.bitsOffset"});
    s.boundaries.push_back(14);
    put(v, (uint32_t)header, 4);
    s.fields.push_back({14, 4, "info.size"});
    if (l.core) {
        put(v, (uint32_t)l.width, 2), put(v, (uint32_t)l.height, 2), put(v, 1, 2), put(v, (uint32_t)l.bits, 2);
        s.fields.push_back({18, 2, "core.width"});
        s.fields.push_back({20, 2, "core.height"});
        s.fields.push_back({24, 2, "core.bits"});
    } else {
        put(v, (uint32_t)l.width, 4), put(v, (uint32_t)l.height, 4), put(v, 1, 2), put(v, (uint32_t)l.bits, 2);
        put(v, l.compression, 4), put(v, (uint32_t)image, 4), put(v, 2835, 4), put(v, 2835, 4);
        put(v, (uint32_t)l.colours, 4), put(v, 0, 4);
        s.fields.push_back({18, 4, "info.width"});
        s.fields.push_back({22, 4, "info.height"});
        s.fields.push_back({28, 2, "info.bitCount"});
        s.fields.push_back({30, 4, "info.compression"});
        s.fields.push_back({34, 4, "info.sizeImage"});
        s.fields.push_back({46, 4, "info.clrUsed"});
    }
    s.boundaries.push_back(v.size());
    if (masks)
        put(v, 0xF800, 4), put(v, 0x07E0, 4), put(v, 0x001F, 4);
    for (size_t i = 0; i < colourBytes; ++i)
        v.push_back((uint8_t)(i * 11));
    v.insert(v.end(), l.gap, 0xCC);
    // Without masks, palette or gap this repeats the boundary after the header: both are 54 in the
    // 24-bit sample.
    s.boundaries.push_back(v.size());
    for (size_t i = 0; i < image; ++i)
        v.push_back((uint8_t)(i * 29 + 3));
    return s;
}

std::vector<Sample> samples()
{
    const Layout layouts[] = {
        {"8-bit with 256 colours", 8, 21, 9, 256, false, BI_RGB, 0},
        {"4-bit with 16 colours and a gap", 4, 13, 5, 16, false, BI_RGB, 10},
        {"1-bit core header", 1, 200, 4, 2, true, BI_RGB, 0},
        {"16-bit bit fields", 16, 7, 6, 0, false, BI_BITFIELDS, 0},
        {"24-bit", 24, 11, 7, 0, false, BI_RGB, 0},
        {"32-bit", 32, 5, 3, 0, false, BI_RGB, 0},
    };
    std::vector<Sample> all;
    for (const Layout& l : layouts)
        all.push_back(bitmapSample(l));
    return all;
}

void read(Mutant& m)
{
    YQFILEINFO info;
    if (SUCCEEDED(YqGetFileInfo(m.path().c_str(), &info, 0)))
        YqFreeFileInfo(&info);
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, m.path().c_str(), 0);
    // Only an undamaged sample must open. A mutant may be refused, so the read then ends without a
    // fault.
    m.require(SUCCEEDED(hr) && file, "the bitmap does not open");
    if (FAILED(hr) || !file)
        return;
    IYqDataStream* s = nullptr;
    hr = YqGetStream(&s, file, 0, 0, nullptr);
    m.require(SUCCEEDED(hr) && s, "the stream does not open");
    IYqVideoDataStream* v = nullptr;
    if (s) {
        s->QueryInterface(IID_IYqVideoDataStream, (void**)&v);
        // v holds its own reference from QueryInterface, so s can go before v is used.
        s->Release();
    }
    if (v) {
        BITMAPINFOHEADER* h = nullptr;
        DWORD image = 0;
        void* bits = nullptr;
        if (SUCCEEDED(v->GetFormat(&h, nullptr)) && h && SUCCEEDED(v->GetImageSize(&image)) &&
            SUCCEEDED(v->ReadFrame(&bits, nullptr, 0)) && bits) {
            // This holds for mutants too: a size beyond the whole file is a fault, and the bits
            // are then left untouched.
            if (image > m.bytes().size())
                m.fail("a picture of %lu bytes from a file of %zu bytes", (unsigned long)image, m.bytes().size());
            else {
                // Every byte the format promises is there to read.
                unsigned sum = 0;
                for (DWORD i = 0; i < image; ++i)
                    sum += ((const uint8_t*)bits)[i];
                // An empty picture still asks for one byte. The campaign checks and frees the
                // buffer after read returns.
                uint8_t* copy = m.buffer(image ? image : 1);
                memcpy(copy, bits, image);
                (void)sum;
            }
        } else {
            m.require(false, "the frame does not read");
        }
        v->Release();
    }
    YqCloseFile(file);
}

// Runs before the worker thread starts, and tearDown after it has ended, so neither overlaps a
// read.
void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

// extern gives the constant external linkage, which a const at namespace scope lacks by default.
// The two members left out are null, so no platform handles are allowed for.
extern const Adapter bmpAdapter = {".bmp", samples, read, setUp, tearDown};

}  // namespace mutation
