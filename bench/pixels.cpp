// pixels.cpp - throughput of the pixel paths against memcpy of the same bytes.
//   a 720x480 copy with conversion from 24-bit to 32-bit,
//   a bilinear 2x scale of a 720x480 RGBA picture,
//   an alpha composite (operator 1) of two 720x480 RGBA pictures.
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <memory>
#include <vector>
#include "benchsupport.h"
#include "talunk.h"

namespace {

// Seconds from an arbitrary start, so only differences between two calls mean anything.
double now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

// Mean seconds per call of f. The first call runs before the clock starts, so the cost of touching
// memory for the first time stays out of the mean; f therefore runs reps + 1 times.
template <class F>
double timeIt(int reps, F f)
{
    f();
    double t0 = now();
    for (int i = 0; i < reps; ++i)
        f();
    return (now() - t0) / reps;
}

BITMAPINFOHEADER* alloc(int type, LONG w, LONG h)
{
    BITMAPINFOHEADER* d = nullptr;
    YqDibAlloc(&d, type, w, h, nullptr, 0, 1);
    BYTE* b = (BYTE*)(d + 1);
    // i * 31 alone repeats every 256 bytes; the shifted term changes the pattern every 512 bytes.
    for (DWORD i = 0; i < d->biSizeImage; ++i)
        b[i] = (BYTE)(i * 31 + (i >> 9));
    return d;
}

// The last column is the path's time over memcpy's: x3.0 means three times as slow as a plain
// copy.
void report(const char* what, double t, size_t bytes, double tMemcpy)
{
    printf("%-44s %8.3f ms  %8.1f MB/s   memcpy of %zu bytes: %7.3f ms  %8.1f MB/s  (x%.1f)\n", what, t * 1e3,
           bytes / t / 1e6, bytes, tMemcpy * 1e3, bytes / tMemcpy / 1e6, t / tMemcpy);
}

double memcpyTime(size_t bytes, int reps)
{
    BenchVector<BYTE> a(bytes, 1), b(bytes);
    return timeIt(reps, [&] {
        memcpy(b.data(), a.data(), bytes);
        // Uses the copied bytes and changes the source, so the compiler cannot drop the copy or do
        // it once for all runs.
        a[bytes / 2] ^= b[bytes / 3];
    });
}

}  // namespace

int main()
{
    const LONG W = 720, H = 480;
    const int reps = 50;

    BITMAPINFOHEADER* s24 = alloc(27, W, H);
    BITMAPINFOHEADER* d32 = alloc(28, W, H);
    double t = timeIt(reps, [&] { YqDibCopy(d32, nullptr, nullptr, nullptr, s24, nullptr, nullptr, nullptr, 0); });
    // The rate counts bytes written, not read: 4 per pixel against the source's 3.
    report("copy 720x480 24-bit -> 32-bit", t, d32->biSizeImage, memcpyTime(d32->biSizeImage, reps));

    BITMAPINFOHEADER* s29 = alloc(29, W, H);
    BITMAPINFOHEADER* d2x = alloc(29, 2 * W, 2 * H);
    // The target has four times the pixels of the other cases, so 10 runs do.
    t = timeIt(10, [&] { YqDibCopy(d2x, nullptr, nullptr, nullptr, s29, nullptr, nullptr, nullptr, 0); });
    report("bilinear 2x scale 720x480 -> 1440x960", t, d2x->biSizeImage, memcpyTime(d2x->biSizeImage, 10));

    BITMAPINFOHEADER* base = alloc(29, W, H);
    BITMAPINFOHEADER* layer = alloc(29, W, H);
    std::unique_ptr<tYQDIBXCHGPARAMS> rb(new tYQDIBXCHGPARAMS), rl(new tYQDIBXCHGPARAMS);
    tYQCOMPOSEPARAMS op = {};
    op.eOp = 1;
    DibPrepareXchgParam(29, 29, 0, rb.get(), &op);
    DibPrepareXchgParam(29, 29, 0, rl.get(), &op);
    // Rows of 4-byte pixels need no padding: 2880 bytes each.
    const LONG pitch = 4 * W;
    BYTE* bb = (BYTE*)(base + 1);
    BYTE* lb = (BYTE*)(layer + 1);
    t = timeIt(reps, [&] {
        for (LONG y = 0; y < H; ++y) {
            // The base row is both source and destination, so the composite works in place and
            // each run starts from the result of the one before. The layer is only read and gets
            // no destination.
            rb->pbSrc = rb->pbDst = bb + (size_t)y * pitch;
            rl->pbSrc = lb + (size_t)y * pitch;
            // Each step handles four pixels, 180 steps per row; W must stay a multiple of 4, or
            // the last step would run past the row.
            for (LONG x = 0; x < W; x += 4) {
                rb->pfnFetch4(rb.get());
                rl->pfnFetch4(rl.get());
                rb->pfnCompose4(rb.get(), rl.get());
                rb->pfnStore4(rb.get());
            }
        }
    });
    report("alpha composite 720x480 RGBA (operator 1)", t, base->biSizeImage, memcpyTime(base->biSizeImage, reps));

    YqDibFree(s24, 0);
    YqDibFree(d32, 0);
    YqDibFree(s29, 0);
    YqDibFree(d2x, 0);
    YqDibFree(base, 0);
    YqDibFree(layer, 0);
    return 0;
}
