/* memcpypeer.c - the native memcpy of the conversion and mix benchmarks:
 * 64 KB and 256 KB buffers (in cache) and a 64 MB one (beyond it).
 * Prints megabytes per second as "@peer.memcpy.<size> <MB/s>".
 *
 * Both blocks start on a page boundary: two blocks of the heap lie a few
 * bytes more than a multiple of 4096 apart, and a copy at that distance
 * stalls on every load that seems to hit a store still in flight (about a
 * fifteenth of the speed of aligned blocks in cache). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static volatile unsigned char sink;
enum { kPage = 4096 };

int main(void)
{
    const struct { const char* name; size_t bytes; } sizes[] = {
        {"64k", 64u << 10}, {"256k", 256u << 10}, {"64m", 64u << 20},
    };
    for (size_t k = 0; k < sizeof(sizes) / sizeof(sizes[0]); ++k) {
        const size_t n = sizes[k].bytes;
        unsigned char* a = aligned_alloc(kPage, n);
        unsigned char* b = aligned_alloc(kPage, n);
        if (!a || !b) {
            fprintf(stderr, "memcpypeer: no memory for %s\n", sizes[k].name);
            return 1;
        }
        memset(a, 1, n);
        memset(b, 2, n);
        memcpy(b, a, n);
        long runs = 0;
        const double t0 = now();
        double t;
        do {
            memcpy(b, a, n);
            sink = b[runs % n];
            ++runs;
            t = now();
        } while (t - t0 < 0.25);
        printf("@peer.memcpy.%s %.0f\n", sizes[k].name, (double)n * runs / (t - t0) / 1e6);
        free(a);
        free(b);
    }
    return 0;
}
