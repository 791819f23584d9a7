// The Windows half of interop/imageops_test.py: reads the pictures and
// tables that numpy made, runs the image operations on them and writes
// every result as raw bytes for the script's numpy and scipy references.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "dib_fixture.h"
#include "talunk.h"
#include "test_paths.h"

namespace {

// Both input pictures must have this size. At 4 bytes a pixel that is 48 * 32 * 4 = 6144 bytes,
// which the test checks before it indexes into them.
const LONG W = 48, H = 32;

// A file that cannot be opened gives an empty vector, not a failure here. The callers compare the
// size with the expected one, so a missing input stops the test at that check.
std::vector<BYTE> readFile(const std::string& path)
{
    std::vector<BYTE> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return v;
    BYTE buf[65536];
    size_t n;
    // The last chunk is usually shorter than the buffer, so n bytes are appended, not sizeof buf.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

// ASSERT_TRUE needs a function that returns void. It leaves writeFile but not the caller: the test
// is marked as failed and goes on to the next result.
void writeFile(const std::string& path, const void* p, size_t n)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f != nullptr) << path;
    fwrite(p, 1, n, f);
    fclose(f);
}

// A top-down picture that owns its pixels, with the pointer, rectangle and stride that the
// raw-memory operations take. The pointer from bits() is valid until px is reallocated.
struct Raw {
    LONG w, h;
    std::vector<BYTE> px;  // rows top to bottom, 4 bytes a pixel
    RECT bounds;
    // The cast comes first so that the product is computed in size_t. The pixels start as zeros,
    // and the rectangle covers the whole picture with right and bottom exclusive.
    Raw(LONG ww, LONG hh, int size = 4) : w(ww), h(hh), px((size_t)ww * hh * size), bounds{0, 0, ww, hh} {}
    BYTE* bits() { return px.data(); }
    // Rows are packed without padding: 48 pixels of 4 bytes give 192.
    LONG stride(int size = 4) const { return w * size; }
};

// Keeps the channel order and maps 255 to 1.0, so a 4-byte pixel becomes four floats, or 16 bytes.
std::vector<float> toFloat(const std::vector<BYTE>& b)
{
    std::vector<float> f(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        f[i] = b[i] / 255.0f;
    return f;
}

}  // namespace

// The DISABLED_ prefix keeps this out of a normal run. It needs the script's input files and has
// to be asked for with gtest's switch for disabled tests.
TEST(DISABLED_ImageInterop, Run)
{
    const std::string out = interopOutDir();
    if (out.empty())
        GTEST_FAIL() << "run from interop/imageops_test.py";
    auto path = [&](const char* name) { return out + "\\" + name; };
    // A and B stay constant for the whole test, so every operation can start from the same input.
    const std::vector<BYTE> A = readFile(path("a.raw")), B = readFile(path("b.raw"));
    ASSERT_EQ(A.size(), (size_t)W * H * 4);
    ASSERT_EQ(B.size(), (size_t)W * H * 4);
    Raw a(W, H), b(W, H);
    a.px = A;
    b.px = B;
    // Gives each operation a fresh copy of B as its destination, so no result depends on the order
    // of the calls. A failed ASSERT leaves just this lambda: that output is not written, but the
    // later operations still run.
    auto twoImage = [&](const char* name, auto op) {
        Raw d(W, H);
        d.px = B;
        ASSERT_EQ(op(d), S_OK) << name;
        writeFile(path(name), d.px.data(), d.px.size());
    };
    twoImage("over.raw", [&](Raw& d) { return YqDibOver(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4, nullptr); });
    const double matte[3] = {0.2, 0.4, 0.6};
    twoImage("overmatte.raw", [&](Raw& d) { return YqDibOver(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4, matte); });
    twoImage("under.raw", [&](Raw& d) { return YqDibUnder(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4); });
    twoImage("absalpha.raw", [&](Raw& d) { return YqDibAbsoluteAlphaValueBlend(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4, 0.3); });
    twoImage("relalpha.raw", [&](Raw& d) { return YqDibRelativeAlphaValueBlend(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4, 0.7); });
    const double colour[4] = {0.2, 0.5, 0.9, 0.6};
    twoImage("colour.raw", [&](Raw& d) { return YqDibBlendWithColor(d.bits(), &d.bounds, d.stride(), nullptr, 4, colour); });
    const std::vector<BYTE> lut = readFile(path("lut.bin"));
    ASSERT_EQ(lut.size(), 256u);
    twoImage("lut.raw", [&](Raw& d) { return YqDibSingleLUT(d.bits(), &d.bounds, d.stride(), nullptr, 4, lut.data(), TRUE, TRUE); });
    // Only the second and fourth table pointers are set, so the result shows which channel each
    // pointer belongs to.
    twoImage("perlut.raw", [&](Raw& d) { return YqDibPerChannelLUT(d.bits(), &d.bounds, d.stride(), nullptr, 4, nullptr, lut.data(), nullptr, lut.data(), TRUE); });
    twoImage("blur.raw", [&](Raw& d) { return YqDibBlur(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4); });
    // Ten 4-byte integers: nine weights for the 3 x 3 kernel, then k[9], which is passed as an
    // argument of its own.
    const std::vector<BYTE> kb = readFile(path("conv.bin"));
    ASSERT_EQ(kb.size(), 40u);
    const int* k = (const int*)kb.data();
    twoImage("conv.raw", [&](Raw& d) { return YqDib3x3Convolution(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4, k, k[9]); });
    twoImage("gauss.raw", [&](Raw& d) { return YqDibGaussianBlur(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 3.0, 4); });
    twoImage("gaussch.raw", [&](Raw& d) { return YqDibGaussianChannelBlur(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, -2.0, 2, 4); });
    twoImage("chblur.raw", [&](Raw& d) { return YqDibChannelBlur(d.bits(), &d.bounds, d.stride(), nullptr, 1, a.bits(), &a.bounds, a.stride(), nullptr, 0, 4, 0.5); });
    // This call has no source argument and works in place, so B is replaced by A first. The
    // assignment has to come before d.bits() is read, since assigning a vector may move its
    // storage.
    twoImage("desat.raw", [&](Raw& d) { d.px = A; return YqDibDesaturate(d.bits(), &d.bounds, d.stride(), nullptr, 4, FALSE); });
    twoImage("desathsl.raw", [&](Raw& d) { d.px = A; return YqDibDesaturate(d.bits(), &d.bounds, d.stride(), nullptr, 4, TRUE); });
    twoImage("accum.raw", [&](Raw& d) { return YqDibAccumulate(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 3, 0.5, 1.5, -0.25, 4); });
    twoImage("dither.raw", [&](Raw& d) { return YqDibBiLevelDither(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4); });
    // Like twoImage, but the destination has its own size and starts as zeros, because these calls
    // scale the whole of a to fill it.
    auto resample = [&](const char* name, LONG dw, LONG dh, auto op) {
        Raw d(dw, dh);
        ASSERT_EQ(op(d), S_OK) << name;
        writeFile(path(name), d.px.data(), d.px.size());
    };
    // 48 x 32 to 12 x 8 is exactly 4 to 1 in both directions.
    resample("pixelate.raw", 12, 8, [&](Raw& d) { return YqPixelate(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4); });
    // The ratios are not whole here: 48 / 20 = 2.4 and 32 / 12 = 2.67, so destination pixels do
    // not line up with source pixels.
    resample("down.raw", 20, 12, [&](Raw& d) { return YqDownSample(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4); });
    // Enlarges by exactly 2 in both directions.
    resample("bicubic.raw", 96, 64, [&](Raw& d) { return YqDibCopyBiCubic(d.bits(), &d.bounds, d.stride(), nullptr, a.bits(), &a.bounds, a.stride(), nullptr, 4); });

    // Float pixels: the same operations on a / 255 and b / 255.
    {
        std::vector<float> fa = toFloat(A), fb = toFloat(B);
        // Shared by source and destination. The stride passed with it is W * 16 = 768 bytes, four
        // floats a pixel.
        const RECT bd = {0, 0, W, H};
        std::vector<float> d = fb;
        ASSERT_EQ(YqDibOver((BYTE*)d.data(), &bd, W * 16, nullptr, (BYTE*)fa.data(), &bd, W * 16, nullptr, 16, nullptr), S_OK);
        writeFile(path("overf.bin"), d.data(), d.size() * 4);
        // The previous call wrote its result into d, so the destination is put back to b before
        // the next one.
        d = fb;
        ASSERT_EQ(YqDibBlur((BYTE*)d.data(), &bd, W * 16, nullptr, (BYTE*)fa.data(), &bd, W * 16, nullptr, 16), S_OK);
        writeFile(path("blurf.bin"), d.data(), d.size() * 4);
        d = fb;
        ASSERT_EQ(YqDibGaussianBlur((BYTE*)d.data(), &bd, W * 16, nullptr, (BYTE*)fa.data(), &bd, W * 16, nullptr, 3.0, 16), S_OK);
        writeFile(path("gaussf.bin"), d.data(), d.size() * 4);
    }

    // HSL of every pixel of a, and back.
    {
        std::vector<YQHSL> hsl((size_t)W * H);
        Raw back(W, H);
        // Starting from A means that a byte which the way back does not write would keep the value
        // of a.
        back.px = A;
        for (size_t i = 0; i < hsl.size(); ++i) {
            YQRGBA_To_YQHSL(&hsl[i], (const YQRGBA*)&A[4 * i]);
            YQHSL_To_YQRGBA((YQRGBA*)&back.px[4 * i], &hsl[i]);
        }
        // Written as the structs lie in memory, so the reader must use the layout of YQHSL.
        writeFile(path("hsl.bin"), hsl.data(), hsl.size() * sizeof(YQHSL));
        writeFile(path("hslback.raw"), back.px.data(), back.px.size());
    }

    // Transfer curves: every code value linearised; 1001 values applied.
    for (int curve = 0; curve <= 5; ++curve) {
        // In this test type 29 holds 4 bytes a pixel and type 32 four floats, 16 bytes a pixel.
        TestDib src(29, 256, 1), dst(32, 256, 1);
        for (int i = 0; i < 256; ++i)
            memset(src.row(0) + 4 * i, i, 4);
        // The value 2.5 is passed for every curve, so the script has to use the same number where
        // a curve depends on it.
        ASSERT_EQ(YqDibLinearize_YQRGBAFLOAT_From_RGBA(dst.h, nullptr, nullptr, nullptr, src.h, nullptr, nullptr, nullptr, curve, 2.5), S_OK);
        char name[32];
        sprintf(name, "lin%d.bin", curve);
        writeFile(path(name), dst.row(0), 256 * 16);
        TestDib f(32, 1001, 1);
        float* v = (float*)f.row(0);
        for (int i = 0; i < 1001; ++i)
            v[4 * i] = v[4 * i + 1] = v[4 * i + 2] = v[4 * i + 3] = i / 1000.0f;
        // Works in place on f. FALSE asks for the curve without the look-up table; the table path
        // has its own test in imageops_test.cpp.
        ASSERT_EQ(YqDibApplyTransferFunc_YQRGBAFLOAT(f.h, nullptr, nullptr, nullptr, curve, 2.5, FALSE), S_OK);
        sprintf(name, "apply%d.bin", curve);
        writeFile(path(name), f.row(0), 1001 * 16);
    }
    {
        std::vector<BYTE> t8(256);
        std::vector<WORD> t16(65536);
        // Success is 1 here, not S_OK, which is 0.
        ASSERT_EQ(YqBuildGammaTables(t8.data(), t16.data(), 1.7), 1);
        writeFile(path("g8.bin"), t8.data(), t8.size());
        writeFile(path("g16.bin"), t16.data(), t16.size() * 2);
    }

    // Anti-aliased lines on a black 64 x 48 buffer.
    {
        std::vector<BYTE> buf(64 * 48 * 4, 0);
        const int size[2] = {64, 48};
        const BYTE white[4] = {255, 255, 255, 255};
        // Both lines go into the same buffer, the second over the first. This one is shallow (57
        // across, 15 down); the next is steep and runs upwards (10 across, 43 up), so both main
        // directions are covered.
        ASSERT_EQ(YqAntiAliasedLine_Float(buf.data(), size, 64 * 4, 3, 5, 60, 20, 3.0f, white), 0);
        ASSERT_EQ(YqAntiAliasedLine_Float(buf.data(), size, 64 * 4, 10, 45, 20, 2, 1.5f, white), 0);
        writeFile(path("line.raw"), buf.data(), buf.size());
    }

    // Histograms of a as a 24-bit and as a 32-bit bitmap (rows bottom-up).
    {
        TestDib d24(27, W, H), d32(29, W, H);
        // row(y) counts from the top of the image although the bitmap is stored bottom-up, so it
        // takes the rows of A in order.
        for (LONG y = 0; y < H; ++y)
            for (LONG x = 0; x < W; ++x) {
                memcpy(d24.row(y) + 3 * x, &A[4 * (y * W + x)], 3);
                memcpy(d32.row(y) + 4 * x, &A[4 * (y * W + x)], 4);
            }
        // Six tables of 256 counts, one after the other. The first four come from the 24-bit
        // bitmap and the last two from the 32-bit one, so the script must split the file in this
        // order.
        std::vector<DWORD> h(6 * 256);
        // Right and bottom are exclusive: 35 x 26 = 910 of the 1536 pixels are counted. No side
        // touches the border, so a wrong offset would change the counts.
        const RECT r = {5, 3, 40, 29};
        ASSERT_EQ(YqDibHistogram(d24.h, nullptr, &r, nullptr, &h[0], &h[256], &h[512], nullptr, &h[768], nullptr), S_OK);
        ASSERT_EQ(YqDibHistogram(d32.h, nullptr, &r, nullptr, nullptr, nullptr, nullptr, &h[1024], nullptr, &h[1280]), S_OK);
        writeFile(path("hist.bin"), h.data(), h.size() * 4);
        // Rotation by 0 with unit scales: the 2x2 mean.
        TestDib rot(29, W, H);
        // The empty braces set the angle and the centres to 0, so just the scales need a value.
        tYQROTATEPARAMS p = {};
        p.fScaleXNum = p.fScaleXDen = p.fScaleY = p.fAspect = 1.0f;
        ASSERT_EQ(YqDibRotate(rot.h, nullptr, nullptr, nullptr, d32.h, nullptr, nullptr, nullptr, &p, 3), S_OK);
        // Collects the rows top to bottom for the file, since the bitmap's own memory starts with
        // the bottom row. The area process below uses the buffer again and overwrites all of it.
        std::vector<BYTE> top(rot.size());
        for (LONG y = 0; y < H; ++y)
            memcpy(&top[(size_t)y * W * 4], rot.row(y), W * 4);
        writeFile(path("rot0.raw"), top.data(), top.size());
        // Area process: 3 x 3 median and box sum on the 32-bit bitmap.
        const float ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        for (int op : {0, 2}) {
            TestDib o(29, W, H);
            // Operation 0 sums the weighted pixels and operation 2 takes the median. The sum is
            // divided by 9 to stay in range: nine pixels of 90 give 810 / 9 = 90. The median needs
            // no scaling, so its divisor is 1.
            ASSERT_EQ(YqDibAreaProcess(o.h, nullptr, nullptr, nullptr, d32.h, nullptr, nullptr, nullptr, 3, 3, ones, 0.0f, op == 0 ? 9.0f : 1.0f, op, 3), S_OK);
            for (LONG y = 0; y < H; ++y)
                memcpy(&top[(size_t)y * W * 4], o.row(y), W * 4);
            writeFile(path(op == 0 ? "areabox.raw" : "areamed.raw"), top.data(), top.size());
        }
    }

    // A 100 x 60 region of a 110 x 70 bitmap into 128 x 64 planes.
    {
        const std::vector<BYTE> F = readFile(path("fft.raw"));
        ASSERT_EQ(F.size(), 110u * 70 * 4);
        TestDib img(29, 110, 70), re(32, 128, 64), im(32, 128, 64);
        for (LONG y = 0; y < 70; ++y)
            memcpy(img.row(y), &F[(size_t)y * 110 * 4], 110 * 4);
        // The region is 100 x 60, smaller than the 128 x 64 planes, whose sides are powers of two.
        const RECT r = {4, 6, 104, 66};
        ASSERT_EQ(YqDibFFT(img.h, nullptr, &r, re.h, nullptr, im.h, nullptr, TRUE, 0x13), S_OK);
        // The planes are written in memory order, bottom row first, unlike the pictures, which are
        // turned to top-down before writing.
        writeFile(path("fftre.bin"), re.bits(), re.size());
        writeFile(path("fftim.bin"), im.bits(), im.size());
        TestDib back(29, 110, 70);
        // FALSE runs the inverse from the planes that the forward call filled, so re and im must
        // not change in between.
        ASSERT_EQ(YqDibFFT(back.h, nullptr, &r, re.h, nullptr, im.h, nullptr, FALSE, 0x13), S_OK);
        std::vector<BYTE> top(back.size());
        for (LONG y = 0; y < 70; ++y)
            memcpy(&top[(size_t)y * 110 * 4], back.row(y), 110 * 4);
        writeFile(path("fftback.raw"), top.data(), top.size());
    }
}
