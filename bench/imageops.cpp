// imageops.cpp - throughput of the raw image operations' hot loops on a
// 720x480 picture: the plain and the SSE2 kernels side by side, the export
// that picks one, and a memcpy of the same bytes, all in the same run.
#include <stdio.h>
#include <string.h>
#include <vector>
#include "benchsupport.h"
#include "talunk.h"
#include "../kernel/image/rawkernels.h"

using namespace talunk::image;

namespace {

// Each picture measures 720 x 480 with four channels, so the 8-bit row stride is W * 4 = 2880
// bytes and the float one W * 16 = 11520. Kernels and exports must get the same sizes, or the
// columns of a row stop describing the same work.
const LONG W = 720, H = 480;

// All rates are in units of 10^6 bytes a second. The x figure is sse2 / plain, so 2.00 means the
// SSE2 kernel takes half the time.
void line(const char* what, double plain, double sse2, double exported, double copy)
{
    printf("%-34s plain %8.1f MB/s  sse2 %8.1f MB/s (x%.2f)  export %8.1f MB/s  memcpy %8.1f MB/s\n", what, plain,
           sse2, sse2 / plain, exported, copy);
}

}  // namespace

int main()
{
    const size_t bytes = (size_t)W * H * 4;
    BenchVector<BYTE> a(bytes), b(bytes), c(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        // i * 31 alone would repeat every 256 bytes; the shifted term moves the pattern on by one
        // every 512 bytes. Byte 0 is 0 and byte 512 is (15872 + 1) mod 256 = 1.
        a[i] = (BYTE)(i * 31 + (i >> 9));
        b[i] = (BYTE)(i * 17 + (i >> 7));
    }
    const RECT bounds = {0, 0, W, H};
    const double copy = benchRate(bytes, [&] {
        memcpy(c.data(), a.data(), bytes);
        // Changing one byte after each pass makes the loop depend on what memcpy wrote, so the
        // copy is harder to optimise away.
        c[bytes / 3] ^= 1;
    });
    printf("720x480 pictures, %zu bytes each\n", bytes);

    // Times the plain rows, the SSE2 rows and then the export, all writing to c. The destination
    // is not reset between passes, so each pass starts from the output of the last one. The export
    // comes in as a closure because the exports' argument lists differ.
    auto mixBench = [&](const char* name, MixKind kind, auto exported) {
        MixSpec m = {kind, 100, {10, 20, 30, 40}};
        const double p = benchRate(bytes, [&] {
            for (LONG y = 0; y < H; ++y)
                mixRow8Plain(c.data() + (size_t)y * W * 4, a.data() + (size_t)y * W * 4, W, m);
        });
        const double s = benchRate(bytes, [&] {
            for (LONG y = 0; y < H; ++y)
                mixRow8Sse2(c.data() + (size_t)y * W * 4, a.data() + (size_t)y * W * 4, W, m);
        });
        const double e = benchRate(bytes, exported);
        line(name, p, s, e, copy);
    };
    mixBench("over (8-bit)", kMixOver, [&] {
        YqDibOver(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4, nullptr);
    });
    mixBench("under (8-bit)", kMixUnder, [&] {
        YqDibUnder(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4);
    });
    mixBench("absolute alpha blend (8-bit)", kMixAbsolute, [&] {
        YqDibAbsoluteAlphaValueBlend(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4, 0.4);
    });
    mixBench("relative alpha blend (8-bit)", kMixRelative, [&] {
        YqDibRelativeAlphaValueBlend(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4, 0.4);
    });
    const double colour[4] = {0.1, 0.2, 0.3, 0.4};
    mixBench("blend with colour (8-bit)", kMixColour, [&] {
        YqDibBlendWithColor(c.data(), &bounds, W * 4, nullptr, 4, colour);
    });

    // Runs a row kernel over the whole picture with the source rows above, at and below each
    // output row. Source and destination are separate buffers; written in place, a row would read
    // a neighbour that had already been filtered.
    auto convBench = [&](const char* name, const int* k, int div, auto exported) {
        auto rows = [&](auto row) {
            for (LONG y = 0; y < H; ++y) {
                const BYTE* mid = a.data() + (size_t)y * W * 4;
                // The first and last rows have no neighbour on one side and pass themselves
                // instead: row 0 gets itself as the row above, row 479 itself as the row below.
                // This keeps the pointers inside the picture.
                row(c.data() + (size_t)y * W * 4, y ? mid - W * 4 : mid, mid, y < H - 1 ? mid + W * 4 : mid, W, k, div);
            }
        };
        const double p = benchRate(bytes, [&] { rows(conv3Row8Plain); });
        const double s = benchRate(bytes, [&] { rows(conv3Row8Sse2); });
        const double e = benchRate(bytes, exported);
        line(name, p, s, e, copy);
    };
    // The weights add up to 16, the divisor passed below, so a flat area keeps its value: 16 * 80
    // / 16 = 80. The table goes to the row kernels only; YqDibBlur takes no weights.
    static const int blur[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    // The weights add up to 1, so flat areas stay as they are while differences grow: a centre of
    // 100 among neighbours of 80 gives 5 * 100 - 4 * 80 = 180.
    static const int sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    convBench("3x3 blur (8-bit)", blur, 16, [&] {
        YqDibBlur(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4);
    });
    convBench("3x3 convolution (8-bit)", sharpen, 1, [&] {
        YqDib3x3Convolution(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4, sharpen, 1);
    });

    // Float pixels: four times the bytes.
    const size_t fbytes = bytes * 4;
    // The count is in floats, one for each byte of the 8-bit picture; dividing by 255 brings the
    // channels to 0..1, so 51 becomes 0.2.
    BenchVector<float> f(bytes), g(bytes);
    for (size_t i = 0; i < bytes; ++i)
        f[i] = a[i] / 255.0f;
    BenchVector<BYTE> fc(fbytes);
    // Float rows need their own memcpy figure, since this buffer is 5,529,600 bytes against
    // 1,382,400 and may fit the processor's caches differently.
    const double fcopy = benchRate(fbytes, [&] {
        memcpy(fc.data(), f.data(), fbytes);
        fc[fbytes / 3] ^= 1;
    });
    {
        const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        BenchVector<float> fb(bytes);
        for (size_t i = 0; i < bytes; ++i)
            fb[i] = b[i] / 255.0f;
        // Rows are contiguous, so the kernel takes the whole picture as one run of W * H = 345,600
        // pixels instead of 480 calls.
        const double p = benchRate(fbytes, [&] { mixRowFloatPlain(g.data(), f.data(), W * H, kMixOver, 0, colour); });
        const double s = benchRate(fbytes, [&] { mixRowFloatSse2(g.data(), f.data(), W * H, kMixOver, 0, colour); });
        const double e = benchRate(fbytes, [&] {
            YqDibOver((BYTE*)g.data(), &bounds, W * 16, nullptr, (BYTE*)fb.data(), &bounds, W * 16, nullptr, 16, nullptr);
        });
        line("over (float)", p, s, e, fcopy);
        auto rows = [&](auto row) {
            for (LONG y = 0; y < H; ++y) {
                // Here the offset counts floats, not bytes: W * 4 steps one row, which the exports
                // below express as a stride of W * 16 bytes.
                const float* mid = f.data() + (size_t)y * W * 4;
                row(g.data() + (size_t)y * W * 4, y ? mid - W * 4 : mid, mid, y < H - 1 ? mid + W * 4 : mid, W, nullptr, true);
            }
        };
        const double p2 = benchRate(fbytes, [&] { rows(conv3RowFloatPlain); });
        const double s2 = benchRate(fbytes, [&] { rows(conv3RowFloatSse2); });
        const double e2 = benchRate(fbytes, [&] {
            YqDibBlur((BYTE*)g.data(), &bounds, W * 16, nullptr, (BYTE*)f.data(), &bounds, W * 16, nullptr, 16);
        });
        line("3x3 blur (float)", p2, s2, e2, fcopy);
    }
    BYTE lut[256];
    // An inverting table: 10 becomes 245. Applied twice it gives the input back.
    for (int i = 0; i < 256; ++i)
        lut[i] = (BYTE)(255 - i);
    // Three channels share the table and the fourth entry is null, so that channel has no table to
    // go through.
    const void* const tables[4] = {lut, lut, lut, nullptr};
    {
        const double p = benchRate(fbytes, [&] {
            // The look-up works in place, so g is refilled from f before each pass; otherwise
            // every second pass would start from already mapped values. All three timings include
            // this copy, which pulls the x figure towards 1.
            g = f;
            lutRowFloatPlain(g.data(), W * H, tables, true);
        });
        const double s = benchRate(fbytes, [&] {
            g = f;
            lutRowFloatSse2(g.data(), W * H, tables, true);
        });
        const double e = benchRate(fbytes, [&] {
            g = f;
            YqDibSingleLUT((BYTE*)g.data(), &bounds, W * 16, nullptr, 16, lut, TRUE, FALSE);
        });
        line("look-up table (float, with reset)", p, s, e, fcopy);
    }
    {
        GaussCoeffs gc = {{0.2f, 0.1f, -0.05f, 0.01f}, {0.15f, 0.08f, -0.02f, 0.005f}, {-1.2f, 0.6f, -0.15f, 0.02f},
                          0.9f, 0.1f};
        // One row of output and scratch space, overwritten by each of the 480 rows; only the time
        // is kept.
        std::vector<float> out(4 * W), work(4 * W);
        // The rate is based on the 8-bit size although the line kernels read floats, so that these
        // columns share a base with the export, which blurs the 8-bit picture.
        const double p = benchRate(bytes, [&] {
            for (LONG y = 0; y < H; ++y)
                gaussLinePlain(f.data() + (size_t)y * W * 4, out.data(), work.data(), W, gc);
        });
        const double s = benchRate(bytes, [&] {
            for (LONG y = 0; y < H; ++y)
                gaussLineSse2(f.data() + (size_t)y * W * 4, out.data(), work.data(), W, gc);
        });
        // The export does the complete blur while the kernels do a single line pass, so its lower
        // figure is not overhead around the same loop.
        const double e = benchRate(bytes, [&] {
            YqDibGaussianBlur(c.data(), &bounds, W * 4, nullptr, a.data(), &bounds, W * 4, nullptr, 4.0, 4);
        });
        line("Gaussian line pass / whole blur", p, s, e, copy);
    }
    return 0;
}
