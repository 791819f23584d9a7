// compositing.cpp - throughput of the composite row kernels (plain and
// SSE2), the composite and sub-pixel composite exports and the mesh warp on
// a 720 x 480 RGBA picture, each beside a memcpy of the same bytes measured
// in the same run.
#include <stdio.h>
#include <string.h>
#include <memory>
#include <vector>
#include "../kernel/compositing/compositerow.h"
#include "benchsupport.h"
#include "talunk.h"

namespace {

const LONG kW = 720, kH = 480;

// The pixels depend on the seed alone, so each run of the program measures the same data. They
// start right behind the header, and the caller frees the picture with YqDibFree.
BITMAPINFOHEADER* picture(unsigned seed)
{
    BITMAPINFOHEADER* d = nullptr;
    YqDibAlloc(&d, YQPIXEL_RGBA32, kW, kH, nullptr, 0, 1);
    BYTE* b = (BYTE*)(d + 1);
    for (DWORD i = 0; i < d->biSizeImage; ++i) {
        // The byte is taken from bits 16 to 23 because the lowest bits of such a generator repeat
        // after a few steps. Seed 1 becomes 1103527590, which gives the byte 198.
        seed = seed * 1103515245u + 12345u;
        b[i] = (BYTE)(seed >> 16);
    }
    return d;
}

void line(const char* what, double rate, double memcpyRate)
{
    // The last figure compares times, so the rates are divided the other way round: 2000 MB/s
    // beside a memcpy of 8000 MB/s prints 4.00.
    printf("%-46s %9.1f MB/s   memcpy %9.1f MB/s   (%.2f x memcpy time)\n", what, rate, memcpyRate,
           memcpyRate / rate);
}

}  // namespace

int main()
{
    BITMAPINFOHEADER* dst = picture(1);
    BITMAPINFOHEADER* src = picture(2);
    const size_t bytes = (size_t)kW * kH * 4;
    BYTE* d = (BYTE*)(dst + 1);
    const BYTE* s = (const BYTE*)(src + 1);
    BenchVector<BYTE> copy(bytes);
    const double mc = benchRate(bytes, [&] {
        memcpy(copy.data(), s, bytes);
        // Changing a byte of the target keeps the compiler from dropping a copy whose result is
        // not read.
        copy[bytes / 2] ^= 1;
    });
    // The mode stands twice in a row, as the template argument and as the number put into the
    // parameters; the two must agree.
    struct Row {
        const char* name;
        int mode;
        float opacity;
        talunk::compositing::PFNCOMPOSITEROW plain, fast;
    } rows[] = {
        {"over, opacity 1", 0, 1.0f, talunk::compositing::compositeRowPlain<0>, talunk::compositing::compositeRowSse2<0>},
        {"over, opacity 0.6", 0, 0.6f, talunk::compositing::compositeRowPlain<0>, talunk::compositing::compositeRowSse2<0>},
        {"add, opacity 0.6", 1, 0.6f, talunk::compositing::compositeRowPlain<1>, talunk::compositing::compositeRowSse2<1>},
        {"multiply, opacity 1", 3, 1.0f, talunk::compositing::compositeRowPlain<3>, talunk::compositing::compositeRowSse2<3>},
        {"alpha product, opacity 1", 8, 1.0f, talunk::compositing::compositeRowPlain<8>, talunk::compositing::compositeRowSse2<8>},
        {"max alpha, opacity 0.6", 10, 0.6f, talunk::compositing::compositeRowPlain<10>, talunk::compositing::compositeRowSse2<10>},
    };
    for (const Row& r : rows) {
        tYQCOMPOSITEPARAMS p = {0, r.mode, r.opacity};
        char name[96];
        snprintf(name, sizeof(name), "row kernel %s, plain", r.name);
        // A line of 720 pixels takes 2880 bytes without padding, so the whole picture passes as
        // one row of 345600 pixels. The target is not refilled between runs: each one blends into
        // what the last one left.
        line(name, benchRate(bytes, [&] { r.plain(d, s, kW * kH, &p); }), mc);
        snprintf(name, sizeof(name), "row kernel %s, SSE2", r.name);
        line(name, benchRate(bytes, [&] { r.fast(d, s, kW * kH, &p); }), mc);
    }
    tYQCOMPOSITEPARAMS over = {0, 0, 0.8f};
    line("YqDibComposite, whole pixels", benchRate(bytes, [&] {
             YqDibComposite(dst, nullptr, nullptr, nullptr, src, nullptr, nullptr, nullptr, &over, 0);
         }), mc);
    // Edges count 16384 to the pixel: the left one lies at 0.5, the top at 0.25 and the right at
    // about 719.31, so none falls on a whole pixel.
    const RECT sub = {8192, 4096, (kW - 1) * 16384 + 5000, (kH - 1) * 16384 + 777};
    line("YqDibComposite, sub-pixel placement", benchRate(bytes, [&] {
             YqDibComposite(dst, nullptr, &sub, nullptr, src, nullptr, nullptr, nullptr, &over, YQCOMPOSITE_SUBPIXEL);
         }), mc);
    CMeshWarp warp;
    warp.Init(9, 9);
    std::unique_ptr<tWARP_MESH> mesh(new tWARP_MESH());
    mesh->nFirst = mesh->nSecond = 9;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            // Rows of the mesh lie 64 points apart whatever its size. The small offsets keep the
            // warp from being a plain copy: row 1, column 8 lands at x 1.01, y 0.145.
            mesh->pt[64 * i + j].x = j / 8.0f + (i % 2) * 0.01f;
            mesh->pt[64 * i + j].y = i / 8.0f + (j % 3) * 0.01f;
        }
    warp.AddMesh(mesh.get());
    line("CMeshWarp::Render, 9 x 9 mesh", benchRate(bytes, [&] {
             warp.Render(dst, nullptr, nullptr, src, nullptr, nullptr, 3, 0.0);
         }), mc);
    YqDibFree(dst, 0);
    YqDibFree(src, 0);
    return 0;
}
